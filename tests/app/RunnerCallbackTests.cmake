# What the contact-callback scenes show through pendra-run. Included by CMakeLists.txt.

pendra_run_test(Pinball_PrintsItsKeyLine ARGS --scene Pinball --steps 2
                MATCH "^Pinball\nPress 'a' to control the flippers\nsteps: 2\n")

# The other five scenes print nothing but their title.
foreach(scene "Breakable" "One-Sided Platform" "Sensor Test" "Collision Processing"
              "Collision Filtering")
  string(REGEX REPLACE "[^A-Za-z]" "" name "${scene}")
  pendra_run_test(${name}_PrintsOnlyItsTitle ARGS --scene "${scene}" --steps 2
                  MATCH "^${scene}\nsteps: 2\n")
endforeach()

pendra_run_test(Breakable_SplitsIntoTwoBodiesOnLanding ARGS --scene Breakable --steps 300
                --text none MATCH "\nbodies: 4\n")
pendra_run_test(Breakable_StaysWholeInTheAir ARGS --scene Breakable --steps 60 --text none
                MATCH "\nbodies: 3\n")
pendra_run_test(CollisionProcessing_StartsWithSixShapes ARGS --scene "Collision Processing"
                --steps 0 --text none MATCH "\nbodies: 8\n")
pendra_run_test(CollisionFiltering_HasItsSliderJoint ARGS --scene "Collision Filtering"
                --steps 0 --text none MATCH "\nbodies: 9\n" "\njoints: 1\n")
pendra_run_test(SensorTest_HasSevenBalls ARGS --scene "Sensor Test" --steps 0 --text none
                MATCH "\nbodies: 9\n")
