# pendra-run's snapshot options: a snapshot written after 100 frames of a scene without scene
# logic, restored and stepped 50 more times, reaches what 150 frames reach; refused files end
# the run with the reason.
set(pyramid_snapshot ${CMAKE_CURRENT_BINARY_DIR}/pyramid-100.snap)
pendra_run_test(SnapshotOut_WritesTheFinalWorld SETUP pyramid_snapshot
                ARGS --scene Pyramid --steps 100 --text none --snapshot-out ${pyramid_snapshot}
                MATCH "steps: 100\n")
pendra_run_test(SnapshotIn_ContinuesBitForBit REQUIRES pyramid_snapshot
                ARGS --snapshot-in ${pyramid_snapshot} --steps 50
                SAME_CHECKSUM --scene Pyramid --steps 150 --text none)
# A world saved before its first frame holds the options given (the solver among them), so
# it continues as the scene run with them does.
set(soft_start_snapshot ${CMAKE_CURRENT_BINARY_DIR}/pyramid-soft-0.snap)
pendra_run_test(SnapshotOut_AtFrameZeroHoldsTheOptions SETUP soft_start_snapshot
                ARGS --scene Pyramid --steps 0 --text none --solver soft-step --substeps 6
                     --snapshot-out ${soft_start_snapshot}
                MATCH "steps: 0\n")
pendra_run_test(SnapshotIn_FromFrameZeroContinuesWithTheOptions REQUIRES soft_start_snapshot
                ARGS --snapshot-in ${soft_start_snapshot} --steps 30
                SAME_CHECKSUM --scene Pyramid --steps 30 --text none --solver soft-step --substeps 6)
pendra_run_test(Summary_AtFrameZeroNamesTheSolver
                ARGS --scene Pyramid --steps 0 --text none --solver soft-step --substeps 6
                MATCH "\nsolver: soft-step, 6 sub-steps\n")
pendra_run_test(SnapshotIn_RefusesAJsonDocument EXIT 1
                MATCH "is not a snapshot this build reads: not a snapshot: the magic bytes differ"
                ARGS --snapshot-in ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/empty.json --steps 1)
pendra_run_test(SnapshotIn_RefusesACutFile EXIT 1 MATCH "the snapshot is truncated"
                ARGS --snapshot-in
                     ${PROJECT_SOURCE_DIR}/tests/fuzz/snapshot/regression/cut-inside-the-world-record.snap
                     --steps 1)
pendra_run_test(SnapshotIn_RefusesSceneOptions EXIT 2 MATCH "--keys and --text apply to scenes only"
                ARGS --snapshot-in ${pyramid_snapshot} --steps 1 --text none)
pendra_run_test(SnapshotIn_IsAnotherSource EXIT 2 MATCH "give exactly one of"
                ARGS --snapshot-in ${pyramid_snapshot} --scene Pyramid --steps 1)
pendra_run_test(SnapshotOut_FullDeviceIsAFileError EXIT 1 MATCH "cannot write '/dev/full'"
                ARGS --scene Pyramid --steps 0 --snapshot-out /dev/full)
pendra_run_test(Replay_RefusesASnapshot EXIT 1 MATCH "not a session recording"
                ARGS --replay ${pyramid_snapshot} REQUIRES pyramid_snapshot)
pendra_run_test(Replay_TakesNoSteps EXIT 2 MATCH "--replay takes its frames and input from the recording"
                ARGS --replay ${pyramid_snapshot} --steps 3)
# The recording brings its settings: an option that would change them is refused, not ignored.
foreach(setting "--solver|soft-step" "--substeps|8" "--hz|30" "--vel-iters|20" "--toi|0" "--workers|4")
  string(REPLACE "|" ";" parts "${setting}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  string(REPLACE "-" "" label "${option}")
  pendra_run_test(Replay_Refuses_${label} EXIT 2
                  MATCH "--replay takes its settings from the recording, so ${option} is not taken"
                  ARGS --replay ${pyramid_snapshot} ${option} ${value})
endforeach()
# A session recorded headless replays to the same bits, keys after the last frame included.
set(car_recording ${CMAKE_CURRENT_BINARY_DIR}/car.prec)
pendra_run_test(Record_WritesTheSession SETUP car_recording
                ARGS --scene Car --steps 120 --keys "10:a 60:s 90:d 120:a" --text none
                     --record ${car_recording}
                MATCH "steps: 120\n")
pendra_run_test(Replay_EndsOnTheRecordedBits REQUIRES car_recording
                ARGS --replay ${car_recording} --text none
                MATCH "recorded checksum: [0-9a-f]+\n"
                SAME_CHECKSUM --scene Car --steps 120 --keys "10:a 60:s 90:d 120:a" --text none)
pendra_run_test(Record_UnwritableFileSaysItCannotWrite EXIT 1
                MATCH "pendra-run: cannot write '/nonexistent-folder/car.prec': No such file"
                ARGS --scene Car --steps 2 --text none --record /nonexistent-folder/car.prec)
pendra_run_test(Record_AppliesToScenesOnly EXIT 2 MATCH "--record applies to scenes only"
                ARGS --snapshot-in ${pyramid_snapshot} --steps 1 --record ${car_recording})
