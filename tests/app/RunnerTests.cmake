# Behaviour of pendra-run and of the scenes as it shows them. Included by CMakeLists.txt.

# Command line.
pendra_run_test(List_PrintsIndexTabTitlePerRow ARGS --list
                MATCH "(^|\n)0\t[^\n]+\n" "\tPyramid\n" "\tAdd Pair Stress Test\n")
pendra_run_test(NoArguments_PrintsUsage EXIT 2 MATCH "usage: pendra-run")
pendra_run_test(UnknownScene_IsAUsageError EXIT 2 MATCH "unknown scene 'No Such Scene'"
                ARGS --scene "No Such Scene" --steps 1)
pendra_run_test(SceneIndexOutOfRange_IsAUsageError EXIT 2 MATCH "unknown scene '9999'"
                ARGS --scene 9999 --steps 1)
pendra_run_test(MissingSteps_IsAUsageError EXIT 2 MATCH "--steps" ARGS --scene Pyramid)
pendra_run_test(NegativeSteps_IsAUsageError EXIT 2 MATCH "--steps" ARGS --scene Pyramid --steps -1)
pendra_run_test(BadNumber_IsAUsageError EXIT 2 MATCH "--hz"
                ARGS --scene Pyramid --steps 1 --hz fast)
pendra_run_test(BadSwitch_IsAUsageError EXIT 2 MATCH "--toi"
                ARGS --scene Pyramid --steps 1 --toi 2)
set(bad_keys "x:c" "0:" "0:ab" ":c" "0c" "-1:c" "3:c")
set(case 0)
foreach(keys IN LISTS bad_keys)
  math(EXPR case "${case} + 1")
  pendra_run_test(BadKey${case}_IsAUsageError EXIT 2 MATCH "--keys"
                  ARGS --scene Pyramid --steps 2 --keys "${keys}")
endforeach()
pendra_run_test(UnknownOption_IsAUsageError EXIT 2 MATCH "unknown option --frobnicate"
                ARGS --scene Pyramid --steps 1 --frobnicate)
# An unknown option is named as such even where no value follows it.
pendra_run_test(UnknownLastOption_IsNamedUnknown EXIT 2 MATCH "unknown option -x "
                ARGS --scene Pyramid --steps 1 -x)
pendra_run_test(ShortHelp_PrintsTheUsage ARGS -h MATCH "^usage: pendra-run ")
set_tests_properties(pendra_run.ShortHelp_PrintsTheUsage PROPERTIES ENVIRONMENT PENDRA_RUN_STDOUT=only)
# A second value would silently replace the first.
pendra_run_test(RepeatedOption_IsAUsageError EXIT 2 MATCH "--steps is given twice"
                ARGS --scene Pyramid --steps 1 --steps 2)
pendra_run_test(ScenePartOfATitle_IsOfferedTheTitlesHoldingIt EXIT 2
                MATCH "unknown scene 'stack'; did you mean 'Vertical Stack' or 'SphereStack'\\?"
                ARGS --scene stack --steps 1)
pendra_run_test(SceneTitleInOtherCase_IsOfferedTheTitle EXIT 2
                MATCH "unknown scene 'pyramid'; did you mean 'Pyramid'\\?" "0 to [0-9]+\\)"
                ARGS --scene pyramid --steps 1)
# A bad value is told what the option takes: name, value, expectation.
set(bad_values
    "--steps|-1|a whole number of frames from 0 to 1000000000"
    "--steps|1000000001|a whole number of frames from 0 to 1000000000"
    "--hz|0|steps per second, a number from 5 to 200"
    "--vel-iters|0|a whole number from 1 to 500"
    "--pos-iters|101|a whole number from 0 to 100"
    "--sub-stepping|yes|0 or 1"
    "--text|some|last, all or none")
foreach(case IN LISTS bad_values)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 expected)
  string(MAKE_C_IDENTIFIER "${option}_${value}" label)
  string(REGEX REPLACE "^_+" "" label "${label}")
  set(steps --steps 1)
  if(option STREQUAL "--steps")
    set(steps)
  endif()
  pendra_run_test(BadValue_${label}_SaysWhatItTakes EXIT 2
                  MATCH "pendra-run: ${option}: bad value '${value}' \\(${expected}\\)\n"
                  ARGS --scene Pyramid ${steps} ${option} ${value})
endforeach()
pendra_run_test(SceneAndWorldTogether_IsAUsageError EXIT 2 MATCH "usage"
                ARGS --scene Pyramid --world a.json --steps 1)
pendra_run_test(Help_PrintsTheUsageOnStandardOutput ARGS --help
                MATCH "^usage: pendra-run [^\n]*\n" "--world FILE.json")
set_tests_properties(pendra_run.Help_PrintsTheUsageOnStandardOutput
                     PROPERTIES ENVIRONMENT PENDRA_RUN_STDOUT=only)
pendra_run_test(Version_PrintsTheVersion ARGS --version MATCH "^pendra-run [0-9]+\\.[0-9]+\\.[0-9]+\n$")
set_tests_properties(pendra_run.Version_PrintsTheVersion PROPERTIES ENVIRONMENT PENDRA_RUN_STDOUT=only)
pendra_run_test(HelpWithOtherArguments_IsAUsageError EXIT 2 MATCH "--help takes no other arguments"
                ARGS --scene Pyramid --help --steps 1)

# Standard output is the result: a run that cannot write it fails.
pendra_run_test(FullStandardOutput_IsAnError EXIT 1 MATCH "cannot write standard output"
                ARGS --scene Pyramid --steps 1)
set_tests_properties(pendra_run.FullStandardOutput_IsAnError
                     PROPERTIES ENVIRONMENT PENDRA_RUN_STDOUT=full)
pendra_run_test(ClosedStandardOutput_IsAnError EXIT 1 MATCH "cannot write standard output"
                ARGS --scene Pyramid --steps 1)
set_tests_properties(pendra_run.ClosedStandardOutput_IsAnError
                     PROPERTIES ENVIRONMENT PENDRA_RUN_STDOUT=closed)

# Summary and text.
pendra_run_test(Summary_HasEveryLineInOrder ARGS --scene Pyramid --steps 2
                MATCH "\nsteps: 2\nbodies: 212\nawake: [0-9]+\ncontacts: [0-9]+\njoints: 0\nchecksum: [0-9a-f]+\n"
                      "\nprofile step: average [0-9.]+ ms, peak [0-9.]+ ms\nprofile collide: "
                      "\nprofile broad-phase: average [0-9.]+ ms, peak [0-9.]+ ms\n$")
pendra_run_test(TextNone_PrintsOnlyTheSummary ARGS --scene Pyramid --steps 1 --text none
                NO_MATCH "Pyramid\n")
pendra_run_test(TextLast_PrintsTheLastFrameInScreenOrder ARGS --scene "Vertical Stack" --steps 3
                MATCH "^Vertical Stack\nPress: \\(,\\) to launch a bullet.\nsteps: 3\n")
pendra_run_test(TextAll_PrintsEveryFrame ARGS --scene Confined --steps 2 --text all
                MATCH "^Confined\nPress 'c' to create a circle.\nConfined\nPress 'c' to create a circle.\nsteps")
pendra_run_test(SameRun_GivesTheSameChecksum ARGS --scene SphereStack --steps 120
                SAME_CHECKSUM --scene SphereStack --steps 120)

# Scenes.
pendra_run_test(Tiles_CountsItsFixtures ARGS --scene Tiles --steps 1
                MATCH "create time = [ 0-9.]+ ms, fixture count = 2210\n"
                      "^Tiles\ndynamic tree height = [0-9]+, min = [0-9]+\n")
pendra_run_test(Pyramid_FallsAsleep ARGS --scene Pyramid --steps 1500 --text none
                MATCH "\nbodies: 212\nawake: 0\n")
pendra_run_test(VerticalStack_KeepsOneBulletAfterTwoLaunches
                ARGS --scene "Vertical Stack" --steps 20 --keys "0:, 10:,"
                MATCH "\nbodies: 83\n")
pendra_run_test(VerticalStack_StartsWithoutABullet ARGS --scene "Vertical Stack" --steps 1
                MATCH "\nbodies: 82\n")
pendra_run_test(Confined_AddsOneBallPerKey ARGS --scene Confined --steps 3 --keys "0:c 1:c 2:c"
                MATCH "\nbodies: 5\n")
pendra_run_test(Confined_IgnoresKeyRelease ARGS --scene Confined --steps 3 --keys "0:-c 1:x"
                MATCH "\nbodies: 2\n")
pendra_run_test(AddPair_StartsWithItsBodiesAndTheGround ARGS --scene "Add Pair Stress Test" --steps 0
                MATCH "\nbodies: 402\n")
pendra_run_test(DumpShell_StartsWithoutGravity ARGS --scene "Dump Shell" --steps 0 --dump
                MATCH "peVec2 g\\(0.000000000000000e\\+00f, 0.000000000000000e\\+00f\\);\n"
                      "\nbodies: 4\n" "\njoints: 2\n")

# JSON worlds.
if(TARGET pendra_json)
  set(dump_shell_json ${CMAKE_CURRENT_BINARY_DIR}/dump-shell.json)
  pendra_run_test(JsonOut_WritesTheFinalWorld SETUP dump_shell_json
                  ARGS --scene "Dump Shell" --steps 10 --json-out ${dump_shell_json}
                  MATCH "\nbodies: 4\n")
  pendra_run_test(World_StepsTheDocumentsWorld REQUIRES dump_shell_json
                  ARGS --world ${dump_shell_json} --steps 30 --dump
                  MATCH "\nsteps: 30\nbodies: 4\nawake: [0-9]+\ncontacts: 0\njoints: 2\n"
                        "peVec2 g\\(0.000000000000000e\\+00f, 0.000000000000000e\\+00f\\);\n")
  pendra_run_test(World_RefusesSceneOptions EXIT 2 MATCH "--keys and --text apply to scenes only"
                  ARGS --world ${dump_shell_json} --steps 1 --keys "0:c")
  pendra_run_test(World_MissingFileIsAFileError EXIT 1 MATCH "cannot read '[^']*no-such.json'"
                  ARGS --world ${CMAKE_CURRENT_BINARY_DIR}/no-such.json --steps 1)
  pendra_run_test(World_UnparsableFileIsAFileError EXIT 1
                  MATCH "'[^']*RunnerCheck.cmake' is not a valid JSON world document"
                  ARGS --world ${CMAKE_CURRENT_SOURCE_DIR}/RunnerCheck.cmake --steps 1)
  pendra_run_test(JsonOut_UnwritableFileIsAFileError EXIT 1 MATCH "cannot write"
                  ARGS --scene Pyramid --steps 0 --json-out ${CMAKE_CURRENT_BINARY_DIR}/no-dir/x.json)
  pendra_run_test(JsonOut_FullDeviceIsAFileError EXIT 1 MATCH "cannot write '/dev/full'"
                  ARGS --scene Pyramid --steps 0 --json-out /dev/full)

  # What --world reads: a regular file or a pipe, of at most 64 MiB, holding one object.
  set(regression ${PROJECT_SOURCE_DIR}/tests/fuzz/regression)
  pendra_run_test(World_DeviceIsRefused EXIT 1 MATCH "'/dev/zero': not a regular file or a pipe"
                  ARGS --world /dev/zero --steps 1)
  pendra_run_test(World_DirectoryIsRefused EXIT 1 MATCH "not a regular file or a pipe"
                  ARGS --world ${CMAKE_CURRENT_SOURCE_DIR} --steps 1)
  pendra_run_test(World_PipeAboveTheLimitIsRefused EXIT 1
                  MATCH "'/dev/stdin': larger than the limit of 67108864 bytes"
                  ARGS --world /dev/stdin --steps 1)
  set_tests_properties(pendra_run.World_PipeAboveTheLimitIsRefused
                       PROPERTIES ENVIRONMENT PENDRA_RUN_PIPE_BYTES=67108865)
  pendra_run_test(World_PipeIsRead EXIT 1 MATCH "'/dev/stdin' is not a valid JSON world document"
                  ARGS --world /dev/stdin --steps 1)
  set_tests_properties(pendra_run.World_PipeIsRead PROPERTIES ENVIRONMENT PENDRA_RUN_PIPE_BYTES=10)
  pendra_run_test(World_RootThatIsNotAnObjectIsAFileError EXIT 1
                  MATCH "is not a valid JSON world document: the root is not an object"
                  NO_MATCH "steps:" ARGS --world ${regression}/root-not-an-object.json --steps 1)
  pendra_run_test(World_TextAfterTheRootIsAFileError EXIT 1
                  MATCH "is not a valid JSON world document: text follows the root value"
                  NO_MATCH "steps:" ARGS --world ${regression}/trailing-garbage.json --steps 1)
  pendra_run_test(World_LeadingByteOrderMarkIsSkipped
                  ARGS --world ${CMAKE_CURRENT_SOURCE_DIR}/byte-order-mark.json --steps 1
                  MATCH "steps: 1\nbodies: 2\n")
  pendra_run_test(World_UnparsableNestingIsAFileError EXIT 1
                  MATCH "is not a valid JSON world document\n" "Exceeded stackLimit"
                  NO_MATCH "steps:" ARGS --world ${CMAKE_CURRENT_SOURCE_DIR}/nesting-bomb.json --steps 1)
  pendra_run_test(World_SkippedElementsAreReportedAndTheRestRuns
                  ARGS --world ${regression}/degenerate-polygon-and-soft-weld.json --steps 1
                  MATCH "Skipped fixture 0 of body 0: \"polygon.vertices\" enclose no area\n"
                        "\nbodies: 2\n" "\njoints: 1\n")
endif()

# Strict JSON for readers that refuse comments: Python's json module reads the file.
if(TARGET pendra_json)
  set(strict_json ${CMAKE_CURRENT_BINARY_DIR}/strict.json)
  pendra_run_test(StrictJson_WritesNoComments SETUP strict_json
                  ARGS --scene "Dump Shell" --steps 10 --json-out ${strict_json} --strict-json
                  MATCH "\nbodies: 4\n")
  pendra_run_test(JsonNumbers_NeedJsonOutAndAKnownForm EXIT 2 MATCH "--json-numbers needs --json-out"
                  ARGS --scene Pyramid --steps 0 --json-numbers decimal)
  pendra_run_test(JsonNumbers_UnknownFormIsRefused EXIT 2 MATCH "--json-numbers: bad value 'octal'"
                  ARGS --scene Pyramid --steps 0 --json-numbers octal --json-out x.json)
  set(dump_shell_decimal ${CMAKE_CURRENT_BINARY_DIR}/dump-shell-decimal.json)
  pendra_run_test(JsonNumbers_DecimalWritesNumbers SETUP dump_shell_decimal
                  ARGS --scene "Dump Shell" --steps 10 --json-out ${dump_shell_decimal} --json-numbers decimal
                  MATCH "\nbodies: 4\n")
  pendra_run_test(JsonNumbers_DecimalReadsBackAsTheHexDocumentsWorld
                  ARGS --world ${dump_shell_json} --steps 0 SAME_CHECKSUM --world ${dump_shell_decimal} --steps 0)
  set_tests_properties(pendra_run.JsonNumbers_DecimalReadsBackAsTheHexDocumentsWorld
                       PROPERTIES FIXTURES_REQUIRED "dump_shell_json;dump_shell_decimal")
  pendra_run_test(StrictJson_NeedsJsonOut EXIT 2 MATCH "--strict-json needs --json-out"
                  ARGS --scene Pyramid --steps 0 --strict-json)
  find_program(PENDRA_PYTHON python3)
  if(PENDRA_PYTHON)
    add_test(NAME pendra_run.StrictJson_IsReadByPythonsJson
             COMMAND ${PENDRA_PYTHON} -c
                     "import json, sys; d = json.load(open(sys.argv[1])); assert len(d['body']) == 4, d.keys()"
                     ${strict_json})
    set_tests_properties(pendra_run.StrictJson_IsReadByPythonsJson PROPERTIES
                         FIXTURES_REQUIRED strict_json)
    # The default form is not plain JSON; this shows the difference is the comments.
    add_test(NAME pendra_run.DefaultJson_IsRefusedByPythonsJson
             COMMAND ${PENDRA_PYTHON} -c
                     "import json, sys; json.load(open(sys.argv[1]))" ${dump_shell_json})
    set_tests_properties(pendra_run.DefaultJson_IsRefusedByPythonsJson PROPERTIES
                         FIXTURES_REQUIRED dump_shell_json WILL_FAIL TRUE)
  endif()
endif()
