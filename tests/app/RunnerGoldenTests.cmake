# Golden checksums: what every registered scene holds after a fixed number of steps, bit for
# bit. Engine changes that are meant to be faster, not different, must keep every value; a
# change of results updates the value in the same commit and says why. Included by
# CMakeLists.txt.

# pendra_golden(TITLE STEPS CHECKSUM [extra pendra-run arguments...])
function(pendra_golden title steps checksum)
  string(REGEX REPLACE "[^A-Za-z0-9]" "" name "${title}")
  set(extra ${ARGN})
  if(extra)
    string(MD5 tag "${extra}")
    string(SUBSTRING "${tag}" 0 6 tag)
    set(name "${name}_${tag}")
  endif()
  pendra_run_test(Golden_${name}_After${steps}Steps ARGS --scene "${title}" --steps ${steps}
                  --text none ${extra} MATCH "\nchecksum: ${checksum}\n")
endfunction()

# Every scene from its start, 300 steps (5 s at 60 Hz).
pendra_golden("Tiles" 300 b4ee6b228fd04bd9)
pendra_golden("Dump Shell" 300 e624576d238c1ac2)
pendra_golden("Gears" 300 ee9576b4bbcd155f)
pendra_golden("Prismatic" 300 6c8b5485ae729add)
pendra_golden("Vertical Stack" 300 eadc633b4735cbaa)
pendra_golden("SphereStack" 300 8852ad9553e62853)
pendra_golden("Revolute" 300 c37a780ac826b52f)
pendra_golden("Pulleys" 300 e0181b1df6e8e46d)
pendra_golden("Web" 300 203339da68beb98c)
pendra_golden("RopeJoint" 300 5ba582357d270768)
pendra_golden("One-Sided Platform" 300 fe3ab98201869ce0)
pendra_golden("Pinball" 300 ef2e1f553382bce8)
pendra_golden("Confined" 300 a09d945a1cd8d6e5)
pendra_golden("Pyramid" 300 d7795e3f640f3a53)
pendra_golden("Bridge" 300 44a8b906de71d7f3)
pendra_golden("Breakable" 300 d3aad64b3fb75c2d)
pendra_golden("Chain" 300 2442c6ce812cce4f)
pendra_golden("Collision Filtering" 300 05fb5e6ac0d04ddb)
pendra_golden("Collision Processing" 300 0d316e7a3e6a6c1f)
pendra_golden("Sensor Test" 300 e4909742c3cbd1a1)
pendra_golden("Slider Crank" 300 41d9fa009f779bfb)
pendra_golden("Add Pair Stress Test" 300 3d6f5d67e88aed09)

# Earlier moments of the busy scenes, while everything is awake, and the options and keys
# that take other paths through the step.
pendra_golden("Pyramid" 120 1e6976d3d63f75e3)
pendra_golden("Tiles" 120 9a99fd35af430ab4)
pendra_golden("Add Pair Stress Test" 60 7a134716d405e09b)
pendra_golden("Add Pair Stress Test" 120 7aeab52d55a11432)
pendra_golden("Vertical Stack" 200 f8358b6030b89ebe --keys "0:, 30:,")
pendra_golden("Vertical Stack" 300 ab06e458c5f76d88 --toi 0)
pendra_golden("Pyramid" 300 9c1cec459c162b0d --warm-starting 0)
pendra_golden("Bridge" 300 44a8b906de71d7f3 --sub-stepping 1)
pendra_golden("Web" 300 078b5ad3b3937d18 --keys "50:b 100:j")
pendra_golden("Confined" 200 17f34658e5d31166 --keys "0:c 1:c 2:c 3:c 4:c")
