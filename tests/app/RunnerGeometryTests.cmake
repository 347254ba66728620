# The collision and geometry scenes as pendra-run shows them. Included by CMakeLists.txt.

pendra_run_test(DistanceTest_PrintsDistanceAndIterations ARGS --scene "Distance Test" --steps 1
                MATCH "^Distance Test\ndistance = 0\\.0[0-9]+\niterations = [1-9][0-9]*\nsteps: 1\n")
string(REPEAT "0:a " 40 forty_a)
pendra_run_test(DistanceTest_TouchingBoxesPrintDistanceZero
                ARGS --scene "Distance Test" --steps 1 --keys "${forty_a}"
                MATCH "^Distance Test\ndistance = 0\niterations = [1-9][0-9]*\n")

pendra_run_test(PolyCollision_PrintsPointCountAndStepsNothing ARGS --scene PolyCollision --steps 5
                MATCH "^PolyCollision\npoint count = 0\nsteps: 5\nbodies: 1\n"
                      "\nprofile step: average 0\\.000 ms, peak 0\\.000 ms\n")

pendra_run_test(TimeOfImpact_PrintsTheImpactAndIterationCounts ARGS --scene "Time of Impact" --steps 1
                MATCH "^Time of Impact\ntoi = [0-9.e+-]+\nmax toi iters = [1-9][0-9]*, max root iters = [0-9]+\nsteps: 1\n")

pendra_run_test(RayCast_PrintsItsKeysAndMode ARGS --scene "Ray-Cast" --steps 1
                MATCH "^Ray-Cast\nPress 1-5 to drop stuff, m to change the mode\nMode = 0\nsteps: 1\nbodies: 2\n")
pendra_run_test(RayCast_ModeKeyCycles ARGS --scene "Ray-Cast" --steps 3 --keys "0:m 1:m"
                MATCH "\nMode = 2\nsteps: 3\n")
pendra_run_test(RayCast_ModeKeyWrapsToClosest ARGS --scene "Ray-Cast" --steps 1 --keys "0:m 0:m 0:m"
                MATCH "\nMode = 0\nsteps: 1\n")
pendra_run_test(RayCast_DropsStayStaticAndDestroyRemovesOne
                ARGS --scene "Ray-Cast" --steps 30 --keys "0:1 0:2 0:3 0:4 0:5 10:d"
                MATCH "\nbodies: 6\nawake: 0\n")

pendra_run_test(DynamicTree_PrintsTheTreeHeight ARGS --scene "Dynamic Tree" --steps 1
                MATCH "^Dynamic Tree\ndynamic tree height = [1-9][0-9]*\nsteps: 1\nbodies: 1\n")
pendra_run_test(DynamicTree_AutomationRuns ARGS --scene "Dynamic Tree" --steps 300 --keys "0:a"
                MATCH "^Dynamic Tree\ndynamic tree height = [1-9][0-9]*\nsteps: 300\n")

pendra_run_test(ConvexHull_PrintsItsKeyAndNumbersThePoints ARGS --scene "Convex Hull" --steps 1
                MATCH "^Convex Hull\nPress g to generate a new random convex hull\n0\n1\n2\n3\n4\n5\n6\n7\nsteps: 1\n")

pendra_run_test(EdgeShapes_PrintsItsKey ARGS --scene "Edge Shapes" --steps 1
                MATCH "^Edge Shapes\nPress 1-5 to drop stuff\nsteps: 1\nbodies: 2\n")
pendra_run_test(EdgeShapes_DroppedShapesComeToRest
                ARGS --scene "Edge Shapes" --steps 900 --keys "0:1 0:2 0:3 0:4 0:5" --text none
                MATCH "\nbodies: 7\nawake: 0\n")

pendra_run_test(PolyShapes_PrintsItsThreeKeys ARGS --scene "Polygon Shapes" --steps 1
                MATCH "^Polygon Shapes\nPress 1-5 to drop stuff\nPress 'a' to \\(de\\)activate some bodies\nPress 'd' to destroy a body\nsteps: 1\nbodies: 2\n")
pendra_run_test(PolyShapes_DestroyTakesOneBody
                ARGS --scene "Polygon Shapes" --steps 10 --keys "0:1 0:2 0:3 5:d"
                MATCH "\nbodies: 4\n")
