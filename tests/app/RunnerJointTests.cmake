# The joint scenes as pendra-run shows them. Included by CMakeLists.txt.

pendra_run_test(Gears_PrintsBothCoupledSums ARGS --scene Gears --steps 1
                MATCH "^Gears\ntheta1 \\+ 2\\.00 \\* theta2 = -?0\\.00\ntheta2 \\+ -0\\.50 \\* delta = -?0\\.00\nsteps: 1\n"
                      "\nbodies: 8\n" "\njoints: 8\n")
pendra_run_test(Gears_SumsHoldAfterTenSeconds ARGS --scene Gears --steps 600
                MATCH "\ntheta1 \\+ 2\\.00 \\* theta2 = -?0\\.0[0-2]\ntheta2 \\+ -0\\.50 \\* delta = -?0\\.0[0-2]\n")

pendra_run_test(Prismatic_PrintsKeysAndFullMotorForceAtTheLimit ARGS --scene Prismatic --steps 240
                MATCH "^Prismatic\nKeys: \\(l\\) limits, \\(m\\) motors, \\(s\\) speed\nMotor Force = 10000\nsteps: 240\n"
                      "\nbodies: 3\n" "\njoints: 1\n")
pendra_run_test(Prismatic_MotorOffPushesNothing ARGS --scene Prismatic --steps 2 --keys "0:m"
                MATCH "\nMotor Force =    0\n")
pendra_run_test(Prismatic_ReversedMotorPushesTheOtherWay ARGS --scene Prismatic --steps 240 --keys "0:s"
                MATCH "\nMotor Force = -[0-9]+\n")

pendra_run_test(Revolute_PrintsItsKeys ARGS --scene Revolute --steps 1
                MATCH "^Revolute\nKeys: \\(l\\) limits, \\(m\\) motor\nsteps: 1\n" "\nbodies: 6\n"
                      "\njoints: 2\n")

pendra_run_test(Pulleys_PrintsTheRopeRelation ARGS --scene Pulleys --steps 1
                MATCH "^Pulleys\nL1 \\+ 1\\.50 \\* L2 = 30\\.00\nsteps: 1\n" "\nbodies: 4\n")
pendra_run_test(Pulleys_RelationHoldsOnceTheBoxesRest ARGS --scene Pulleys --steps 600
                MATCH "\nL1 \\+ 1\\.50 \\* L2 = (30\\.0[01]|29\\.99)\n" "\nawake: 0\n")

pendra_run_test(RopeJoint_StartsWithTheRope ARGS --scene RopeJoint --steps 1
                MATCH "^RopeJoint\nPress \\(j\\) to toggle the rope joint\\.\nRope ON\nsteps: 1\n"
                      "\nbodies: 12\n" "\njoints: 11\n")
pendra_run_test(RopeJoint_JTakesTheRopeAway ARGS --scene RopeJoint --steps 2 --keys "1:j"
                MATCH "\nRope OFF\nsteps: 2\n" "\njoints: 10\n")
pendra_run_test(RopeJoint_JTwiceBringsItBack ARGS --scene RopeJoint --steps 3 --keys "1:j 2:j"
                MATCH "\nRope ON\nsteps: 3\n" "\njoints: 11\n")

pendra_run_test(SliderCrank_PrintsKeysAndMotorTorque ARGS --scene "Slider Crank" --steps 1
                MATCH "^Slider Crank\nKeys: \\(f\\) toggle friction, \\(m\\) toggle motor\nMotor Torque = 10000\nsteps: 1\n"
                      "\nbodies: 6\n" "\njoints: 4\n")
pendra_run_test(SliderCrank_MotorOffGivesNoTorque ARGS --scene "Slider Crank" --steps 1 --keys "0:m"
                MATCH "\nMotor Torque =     0\n")

pendra_run_test(Web_PrintsItsLines ARGS --scene Web --steps 1
                MATCH "^Web\nThis demonstrates a soft distance joint\\.\nPress: \\(b\\) to delete a body, \\(j\\) to delete a joint\nsteps: 1\n"
                      "\nbodies: 6\n" "\njoints: 8\n")
pendra_run_test(Web_DeletingEveryBodyLeavesNoJoint ARGS --scene Web --steps 3
                --keys "0:b 0:j 1:b 1:b 2:b 2:b 2:j"
                MATCH "\nbodies: 2\nawake: 0\ncontacts: 0\njoints: 0\n")
pendra_run_test(Web_JDeletesOneJointEach ARGS --scene Web --steps 2 --keys "0:j 1:j 1:j"
                MATCH "\nbodies: 6\n" "\njoints: 5\n")

pendra_run_test(Chain_HasThirtyPinnedLinks ARGS --scene Chain --steps 1
                MATCH "^Chain\nsteps: 1\nbodies: 32\n" "\njoints: 30\n")
pendra_run_test(Bridge_HasThirtyPlanksAndFiveLoads ARGS --scene Bridge --steps 1
                MATCH "^Bridge\nsteps: 1\nbodies: 37\n" "\njoints: 31\n")
