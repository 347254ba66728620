# The solver choice on the command line: the soft-step solver runs a scene and says so; a
# solver name or sub-step count it cannot use is a usage error.
pendra_run_test(SoftStepSolver_RunsASceneAndNamesItself
                MATCH "solver: soft-step, 6 sub-steps\n" "awake: "
                SAME_CHECKSUM --scene Pyramid --steps 30 --solver soft-step --substeps 6
                ARGS --scene Pyramid --steps 30 --solver soft-step --substeps 6)
pendra_run_test(DefaultSolver_PrintsNoSolverLine NO_MATCH "solver:"
                ARGS --scene Pyramid --steps 2 --solver sequential-impulse)
pendra_run_test(UnknownSolver_IsAUsageError EXIT 2 MATCH "--solver: 'fast'"
                ARGS --scene Pyramid --steps 1 --solver fast)
foreach(count 0 65 -1 four)
  pendra_run_test(SubSteps${count}_IsAUsageError EXIT 2 MATCH "--substeps: '${count}'"
                  ARGS --scene Pyramid --steps 1 --solver soft-step --substeps ${count})
endforeach()
