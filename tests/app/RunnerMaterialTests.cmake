# The body, material and collision behaviour scenes as pendra-run shows them. Included by
# CMakeLists.txt.

set(gjk_line "gjk calls = [1-9][0-9]*, ave gjk iters = [0-9]+\\.[0-9], max gjk iters = [0-9]+\n")
set(toi_lines "toi calls = [1-9][0-9]*, ave toi iters = [0-9]+\\.[0-9], max toi iters = [0-9]+\n"
              "ave toi root iters = [0-9]+\\.[0-9], max toi root iters = [0-9]+\n")
string(JOIN "" toi_lines ${toi_lines})

# Scenes that print nothing but their title.
foreach(title "Apply Force" "Varying Friction" "Varying Restitution" "Compound Shapes" "Edge Test")
  string(REPLACE " " "" name "${title}")
  pendra_run_test(${name}_PrintsOnlyItsTitle ARGS --scene "${title}" --steps 2
                  MATCH "^${title}\nsteps: 2\n")
endforeach()

pendra_run_test(BodyTypes_PrintsItsKeys ARGS --scene "Body Types" --steps 1
                MATCH "^Body Types\nKeys: \\(d\\) dynamic, \\(s\\) static, \\(k\\) kinematic\nsteps: 1\n")
pendra_run_test(Tumbler_StopsAtEightHundredBodies ARGS --scene Tumbler --steps 805 --text none
                MATCH "\nbodies: 803\n" "\njoints: 1\n")

pendra_run_test(ShapeEditing_PrintsItsKeysAndTheSensorFlag
                ARGS --scene "Shape Editing" --steps 2 --keys "0:c 1:s"
                MATCH "^Shape Editing\nPress: \\(c\\) create a shape, \\(d\\) destroy a shape.\nsensor = 1\nsteps: 2\n")
pendra_run_test(ShapeEditing_SensorFlagStartsAtZero ARGS --scene "Shape Editing" --steps 1
                MATCH "\nsensor = 0\nsteps: 1\n")
pendra_run_test(CharacterCollision_PrintsItsThreeLines ARGS --scene "Character Collision" --steps 1
                MATCH "^Character Collision\nThis tests various character collision shapes.\nLimitation: square and hexagon can snag on aligned boxes.\nFeature: edge chains have smooth collision inside and out.\nsteps: 1\n")

pendra_run_test(ContinuousTest_PrintsTheCountersAfterTheImpact ARGS --scene "Continuous Test" --steps 30
                MATCH "^Continuous Test\n${gjk_line}${toi_lines}steps: 30\n")
pendra_run_test(ContinuousTest_PrintsNoCountersBeforeAnySearch ARGS --scene "Continuous Test" --steps 1
                MATCH "^Continuous Test\nsteps: 1\n")
pendra_run_test(BulletTest_PrintsTheCountersOfTheFirstShot ARGS --scene "Bullet Test" --steps 30
                MATCH "^Bullet Test\n${gjk_line}${toi_lines}steps: 30\n")
pendra_run_test(BulletTest_RelaunchClearsTheCounters ARGS --scene "Bullet Test" --steps 61
                MATCH "^Bullet Test\nsteps: 61\n")
