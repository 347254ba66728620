# The machine, vehicle, trajectory and conveyor scenes as pendra-run shows them: their text
# lines word for word, and the bodies and joints they are built from. Included by
# CMakeLists.txt.

pendra_run_test(Trajectories_PrintsItsFiveLines ARGS --scene Trajectories --steps 1
                MATCH "^Trajectories\nRotate the circle on the left to change launch direction\nUse a/s to change the launch speed\nUse q/w to launch and reset the projectile\nUse d/f to launch and reset the computer controlled projectile\nHold down m and use the left mouse button to move the computer's target\nsteps: 1\nbodies: 5\n")
pendra_run_test(Trajectories_LaunchKeysKeepTheText ARGS --scene Trajectories --steps 30
                --keys "0:q 0:d 10:w 10:f 20:a 20:s 20:m 20:-m"
                MATCH "^Trajectories\nRotate the circle on the left to change launch direction\n")
pendra_run_test(Conveyors_PrintsItsKeys ARGS --scene "Conveyor belts" --steps 1
                MATCH "^Conveyor belts\nUse q/w/e to control circle, a/d to control polygon\nsteps: 1\nbodies: 29\n"
                      "\njoints: 0\n")
pendra_run_test(Quorrel_PrintsItsKeys ARGS --scene "Quorrel's Walker" --steps 1
                MATCH "^Quorrel's Walker\nKeys: left = a, brake = s, right = d, toggle motor = m\nsteps: 1\nbodies: 56\n"
                      "\njoints: 31\n")
pendra_run_test(Car_PrintsItsKeysAndSprings ARGS --scene Car --steps 1
                MATCH "^Car\nKeys: left = a, brake = s, right = d, hz down = q, hz up = e\nfrequency = 4 hz, damping ratio = 0.7\nsteps: 1\nbodies: 31\n"
                      "\njoints: 24\n")
pendra_run_test(Car_FrequencyStopsAtZero ARGS --scene Car --steps 2
                --keys "0:q 0:q 0:q 0:q 0:q 1:q"
                MATCH "\nfrequency = 0 hz, damping ratio = 0.7\nsteps: 2\n")
pendra_run_test(Car_FrequencyRisesByOne ARGS --scene Car --steps 1 --keys "0:e 0:e"
                MATCH "\nfrequency = 6 hz, damping ratio = 0.7\n")
pendra_run_test(Cantilever_HasNoText ARGS --scene Cantilever --steps 1
                MATCH "^Cantilever\nsteps: 1\nbodies: 33\n" "\njoints: 25\n")
pendra_run_test(Dominos_HasNoText ARGS --scene Dominos --steps 1
                MATCH "^Dominos\nsteps: 1\nbodies: 24\n" "\njoints: 5\n")
