// pendra-run: runs a scene of the test application, or a JSON world, without a display and
// prints what the scene shows on screen and a summary of the final world.

#include "app/framework/DebugDraw.h"
#include "app/framework/HeadlessShellHost.h"
#include "app/framework/LargeWorlds.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/SessionRecording.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/framework/WorldChecksum.h"
#include "engine/common/peSettings.h"
#include "engine/common/peThreadPool.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/snapshot/peSnapshot.h"

#if defined(PENDRA_HAVE_JSON)
#include "serialization/peJson.h"
#endif

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs physics without a display from one of four sources: a scene, a JSON world, a snapshot or a
// recorded session. Run has ParseArguments fill one Options and refuse bad combinations, then
// hands it to a single runner. RunScene and RunReplay drive a Shell frame by frame, while RunWorld
// and RunSnapshot step a peWorld directly through StepAndReport. Each runner that gets through its
// steps prints PrintSummary's figures, then calls WriteOutputs for the files asked for. Errors go
// to standard error and become the exit status. FinishOutput flushes standard output last, so that
// a lost result fails the run.
const char* const s_usage =
    "usage: pendra-run --list | --help | --version\n"
    "       pendra-run --scene TITLE_OR_INDEX --steps N [options] [--keys \"S:k S:-k ...\"]\n"
    "                  [--text last|all|none] [--record FILE]\n"
    "       pendra-run --world FILE.json --steps N [options]\n"
    "       pendra-run --snapshot-in FILE --steps N [options]\n"
    "       pendra-run --replay FILE [--text last|all|none] [--snapshot-out FILE]\n"
    "options: --hz F (5..200, default 60)  --vel-iters N (1..500, default 8)\n"
    "         --pos-iters N (0..100, default 3)  --warm-starting 0|1  --toi 0|1\n"
    "         --sub-stepping 0|1  --workers N (1..256, default 1)\n"
    "         --solver sequential-impulse|soft-step\n"
    "         --substeps N (1..64, default 4; the soft-step solver's)\n"
    "         --json-out FILE [--json-numbers hex|decimal] [--strict-json]\n"
    "         --dump  --snapshot-out FILE (the final world's exact state)\n";

// The largest --world document read; its value tree takes many times the text.
const long s_worldByteLimit = 64L * 1024 * 1024;

enum ExitStatus
{
    e_success = 0,
    // Also returned when a replay ends on a different checksum, so it covers more than files.
    e_fileError = 1,
    e_usageError = 2
};

// Which frames have their text printed. With --steps 0 no frame is drawn, so even "all" prints
// nothing.
enum class TextMode
{
    last,
    all,
    none
};

// A key event delivered to the scene before frame `frame`.
struct KeyEvent
{
    // From 0 to --steps inclusive; an event at --steps arrives after the last step.
    int32 frame;
    unsigned char key;
    bool release;
};

// The text pointers refer to argv or to string literals and own nothing; null means the option was
// not given.
struct Options
{
    bool list = false;
    bool help = false;
    bool version = false;
    const char* scene = nullptr;
    const char* world = nullptr;
    const char* jsonOut = nullptr;
    const char* snapshotIn = nullptr;
    const char* snapshotOut = nullptr;
    const char* replay = nullptr;
    const char* record = nullptr;
    /// Which world switches the command line set; a snapshot keeps its own otherwise.
    bool warmStartingGiven = false;
    bool toiGiven = false;
    bool subSteppingGiven = false;
    // Null counts as "hex" when the document is written. It is kept apart from "hex" so that
    // giving the option without --json-out can be refused.
    const char* jsonNumbers = nullptr; // --json-out's numbers: "hex" (exact) or "decimal"
    bool strictJson = false;
    bool dump = false;
    // -1 means not given. The parser accepts nothing below 0, so 0 remains a valid request to
    // report the world unstepped.
    int32 steps = -1;
    TextMode text = TextMode::last;
    // text has a default, so its value alone cannot show whether --text was given where it does
    // not apply.
    bool textGiven = false;
    std::vector<KeyEvent> keys;
    Settings settings;
    bool solverGiven = false; ///< --solver or --substeps: overrides a world document's choice
    // Kept so that --replay can name the offending option in its message.
    const char* settingGiven = nullptr; ///< the first option given that changes the step's settings
};

// The options that take a value, and what a bad value is told it should have been.
struct ValueOption
{
    const char* name;
    // The shared "bad value" message appends this text, so it may be null only if the option's
    // branch in ParseArguments never leaves valid false.
    const char* expected; ///< null where the option reports its own message
};

// Options without a value, such as --dump, are handled before this table is searched. A row here
// also needs a branch in ParseArguments, or its value would be read and ignored.
const ValueOption s_valueOptions[] = {
    {"--scene", nullptr},
    {"--world", nullptr},
    {"--snapshot-in", nullptr},
    {"--replay", nullptr},
    {"--record", nullptr},
    {"--json-out", nullptr},
    {"--snapshot-out", nullptr},
    {"--json-numbers", "hex or decimal"},
    {"--steps", "a whole number of frames from 0 to 1000000000"},
    {"--hz", "steps per second, a number from 5 to 200"},
    {"--vel-iters", "a whole number from 1 to 500"},
    {"--pos-iters", "a whole number from 0 to 100"},
    {"--warm-starting", "0 or 1"},
    {"--toi", "0 or 1"},
    {"--sub-stepping", "0 or 1"},
    {"--solver", nullptr},
    {"--substeps", nullptr},
    {"--workers", nullptr},
    {"--keys", "frames and keys as \"S:k S:-k ...\", S from 0 to --steps"},
    {"--text", "last, all or none"},
};

// Returns a pointer into the static table, or null for an unknown name.
const ValueOption* FindValueOption(const char* name)
{
    for (const ValueOption& option : s_valueOptions)
    {
        if (strcmp(option.name, name) == 0)
        {
            return &option;
        }
    }
    return nullptr;
}

// The format must hold exactly one %s. Callers with a finished message pass "%s" and the message
// as the detail, so a percent sign typed by the user is printed and not interpreted.
int UsageError(const char* format, const char* detail)
{
    fprintf(stderr, "pendra-run: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n%s", s_usage);
    return e_usageError;
}

// The text is parsed as a long and checked against the bounds before it is narrowed, so the bounds
// must themselves fit an int32. "7x", "" and numbers too big for a long fail, and *value then
// keeps what it had.
bool ParseInteger(const char* text, long lower, long upper, int32* value)
{
    char* end = nullptr;
    errno = 0;
    long parsed = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || parsed < lower || parsed > upper)
    {
        return false;
    }
    *value = int32(parsed);
    return true;
}

bool ParseFloat(const char* text, float32 lower, float32 upper, float32* value)
{
    char* end = nullptr;
    errno = 0;
    float32 parsed = strtof(text, &end);
    // strtof accepts "nan" and "inf". A NaN would slip through both range comparisons, since each
    // is false for it, so isfinite has to catch it.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(parsed) || parsed < lower ||
        parsed > upper)
    {
        return false;
    }
    *value = parsed;
    return true;
}

// "S:k" presses k before frame S; "S:-k" releases it. A lone "-" after the colon is the
// minus key itself.
bool ParseKeys(const char* text, std::vector<KeyEvent>* keys)
{
    // "10:a 12:-a" yields a press of a before frame 10 and its release before frame 12. Events are
    // appended in the order given, unsorted; RunScene sorts them.
    const char* cursor = text;
    while (*cursor != '\0')
    {
        if (*cursor == ' ')
        {
            ++cursor;
            continue;
        }
        // Tokens end at a space, so the space key itself cannot be written here.
        const char* end = strchr(cursor, ' ');
        std::string token = end ? std::string(cursor, end) : std::string(cursor);
        cursor = end ? end : cursor + token.size();

        size_t colon = token.find(':');
        // Refuses a token with no colon and one with no frame number before it.
        if (colon == std::string::npos || colon == 0)
        {
            return false;
        }
        KeyEvent event;
        if (!ParseInteger(token.substr(0, colon).c_str(), 0, 1000000000L, &event.frame))
        {
            return false;
        }
        std::string key = token.substr(colon + 1);
        // Two characters starting with "-" mean a release, so "5:--" releases the minus key, while
        // the single "-" of "5:-" is a press.
        event.release = key.size() == 2 && key[0] == '-';
        if (event.release)
        {
            key.erase(0, 1);
        }
        // Exactly one character must remain, so "5:" and "5:ab" are both errors.
        if (key.size() != 1)
        {
            return false;
        }
        event.key = static_cast<unsigned char>(key[0]);
        keys->push_back(event);
    }
    return true;
}

// Stores 0 or 1 as an integer because that is how Settings keeps its switches; the runners turn it
// into a bool with "> 0".
bool ParseSwitch(const char* text, int32* value)
{
    return ParseInteger(text, 0, 1, value);
}

// Returns e_success, or the exit status of a usage error already reported.
int ParseArguments(int argc, char** argv, Options* options)
{
    Settings& settings = options->settings;
    // The loop only reads and checks single options. Rules that join several options wait until
    // after it, so the order on the command line does not matter.
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];
        if (strcmp(name, "--list") == 0)
        {
            options->list = true;
            continue;
        }
        if (strcmp(name, "--help") == 0 || strcmp(name, "-h") == 0)
        {
            options->help = true;
            continue;
        }
        if (strcmp(name, "--version") == 0)
        {
            options->version = true;
            continue;
        }
        if (strcmp(name, "--dump") == 0)
        {
            options->dump = true;
            continue;
        }
        if (strcmp(name, "--strict-json") == 0)
        {
            options->strictJson = true;
            continue;
        }

        const ValueOption* option = FindValueOption(name);
        if (option == nullptr)
        {
            return UsageError("unknown option %s (pendra-run --help lists them)", name);
        }
        // Checked before the index moves on, so argv[++i] below stays within the arguments.
        if (i + 1 >= argc)
        {
            return UsageError("%s needs a value", name);
        }
        // A second value would silently replace the first; say so instead.
        for (int j = 1; j < i; ++j)
        {
            if (strcmp(argv[j], name) == 0)
            {
                return UsageError("%s is given twice", name);
            }
        }
        const char* value = argv[++i];
        static const char* const stepSettings[] = {"--hz",  "--vel-iters",    "--pos-iters",
                                                   "--warm-starting", "--toi", "--sub-stepping",
                                                   "--solver", "--substeps", "--workers"};
        for (const char* setting : stepSettings)
        {
            // Only the first such option is kept. It counts as given even if its value equals the
            // default.
            if (options->settingGiven == nullptr && strcmp(setting, name) == 0)
            {
                options->settingGiven = setting;
            }
        }

        // A branch either clears this, which leads to the shared message below, or returns with a
        // message of its own.
        bool valid = true;
        if (strcmp(name, "--scene") == 0)
        {
            options->scene = value;
        }
        else if (strcmp(name, "--world") == 0)
        {
            options->world = value;
        }
        else if (strcmp(name, "--json-out") == 0)
        {
            options->jsonOut = value;
        }
        else if (strcmp(name, "--snapshot-in") == 0)
        {
            options->snapshotIn = value;
        }
        else if (strcmp(name, "--snapshot-out") == 0)
        {
            options->snapshotOut = value;
        }
        else if (strcmp(name, "--replay") == 0)
        {
            options->replay = value;
        }
        else if (strcmp(name, "--record") == 0)
        {
            options->record = value;
        }
        else if (strcmp(name, "--json-numbers") == 0)
        {
            valid = strcmp(value, "hex") == 0 || strcmp(value, "decimal") == 0;
            options->jsonNumbers = value;
        }
        else if (strcmp(name, "--steps") == 0)
        {
            valid = ParseInteger(value, 0, 1000000000L, &options->steps);
        }
        else if (strcmp(name, "--hz") == 0)
        {
            valid = ParseFloat(value, 5.0f, 200.0f, &settings.stepHertz);
        }
        else if (strcmp(name, "--vel-iters") == 0)
        {
            valid = ParseInteger(value, 1, 500, &settings.velocityIters);
        }
        else if (strcmp(name, "--pos-iters") == 0)
        {
            valid = ParseInteger(value, 0, 100, &settings.positionIters);
        }
        else if (strcmp(name, "--warm-starting") == 0)
        {
            valid = ParseSwitch(value, &settings.warmStarting);
            // Recorded even when the value is bad, which does no harm because the run then ends at
            // the validity check.
            options->warmStartingGiven = true;
        }
        else if (strcmp(name, "--toi") == 0)
        {
            valid = ParseSwitch(value, &settings.timeOfImpact);
            options->toiGiven = true;
        }
        else if (strcmp(name, "--sub-stepping") == 0)
        {
            valid = ParseSwitch(value, &settings.subStepping);
            options->subSteppingGiven = true;
        }
        else if (strcmp(name, "--solver") == 0)
        {
            peSolverKind kind = peSolverKind::sequentialImpulse;
            if (!peParseSolverName(value, &kind))
            {
                return UsageError("--solver: '%s' is not sequential-impulse or soft-step", value);
            }
            // Settings holds the solver as an integer: 1 for soft-step, 0 for sequential-impulse.
            settings.solver = kind == peSolverKind::softStep ? 1 : 0;
            options->solverGiven = true;
        }
        else if (strcmp(name, "--substeps") == 0)
        {
            // The limit is a constant here but written out as 64 in the message and in the usage
            // text, so all three must change together.
            if (!ParseInteger(value, 1, pe_solverIterationLimit, &settings.subSteps))
            {
                return UsageError("--substeps: '%s' is not a whole number from 1 to 64", value);
            }
            // Giving only --substeps counts as a solver choice too. The solver kind then comes
            // from Settings, and both replace what the document or snapshot holds.
            options->solverGiven = true;
        }
        else if (strcmp(name, "--workers") == 0)
        {
            // As with --substeps, the upper limit is spelled out in the message and in the usage
            // text.
            valid = ParseInteger(value, 1, pe_maxWorkers, &settings.workerCount);
            if (!valid)
            {
                std::string message = std::string("--workers: bad value '") + value +
                                      "' (a whole number of threads from 1 to 256)";
                return UsageError("%s", message.c_str());
            }
        }
        else if (strcmp(name, "--keys") == 0)
        {
            valid = ParseKeys(value, &options->keys);
        }
        else if (strcmp(name, "--text") == 0)
        {
            options->textGiven = true;
            if (strcmp(value, "last") == 0)
            {
                options->text = TextMode::last;
            }
            else if (strcmp(value, "all") == 0)
            {
                options->text = TextMode::all;
            }
            else if (strcmp(value, "none") == 0)
            {
                options->text = TextMode::none;
            }
            else
            {
                valid = false;
            }
        }

        if (!valid)
        {
            std::string message = std::string(name) + ": bad value '" + value + "' (" +
                                  option->expected + ")";
            return UsageError("%s", message.c_str());
        }
    }

    const char* alone = options->list      ? "--list"
                        : options->help    ? "--help"
                        : options->version ? "--version"
                                           : nullptr;
    if (alone != nullptr)
    {
        // argc is 2 when the program name is followed by this one option, so "--list --dump" is
        // refused.
        if (argc != 2)
        {
            return UsageError("%s takes no other arguments", alone);
        }
        return e_success;
    }
    // Each source counts one, so both none and two of them fail the same test. --list has already
    // returned by here.
    int32 sources = (options->scene != nullptr ? 1 : 0) + (options->world != nullptr ? 1 : 0) +
                    (options->snapshotIn != nullptr ? 1 : 0) + (options->replay != nullptr ? 1 : 0);
    if (sources != 1)
    {
        return UsageError("%s", "give exactly one of --list, --scene, --world, --snapshot-in "
                                "and --replay");
    }
    if (options->replay != nullptr)
    {
        // The recording holds its scene, its settings and its inputs.
        if (options->steps >= 0 || !options->keys.empty())
        {
            return UsageError("%s", "--replay takes its frames and input from the recording");
        }
        if (options->settingGiven != nullptr)
        {
            return UsageError("--replay takes its settings from the recording, so %s is not taken",
                              options->settingGiven);
        }
        return e_success;
    }
    if (options->steps < 0)
    {
        return UsageError("%s", "--steps N is required");
    }
    if (options->record != nullptr && options->scene == nullptr)
    {
        return UsageError("%s", "--record applies to scenes only");
    }
    if (options->strictJson && options->jsonOut == nullptr)
    {
        return UsageError("%s", "--strict-json needs --json-out FILE");
    }
    // Refused because the option would otherwise have no effect, and the user would not learn of
    // it.
    if (options->jsonNumbers != nullptr && options->jsonOut == nullptr)
    {
        return UsageError("%s", "--json-numbers needs --json-out FILE");
    }
    if (options->scene == nullptr && (!options->keys.empty() || options->textGiven))
    {
        return UsageError("%s", "--keys and --text apply to scenes only");
    }
    // Done here because --keys may come before --steps. A frame equal to --steps is allowed, and
    // RunScene delivers it after the last step.
    for (const KeyEvent& event : options->keys)
    {
        if (event.frame > options->steps)
        {
            return UsageError("%s", "--keys: a frame number is beyond --steps");
        }
    }
    return e_success;
}

// The scene's row: an index when the text is all digits, a title otherwise.
int32 FindScene(const char* text)
{
    int32 count = CountTestEntries();
    int32 index = -1;
    // strspn counts the leading digits, so it equals the length only when all characters are
    // digits. "12" is an index; "-1" and "12 boxes" are looked up as titles.
    if (text[0] != '\0' && strspn(text, "0123456789") == strlen(text))
    {
        // An index past the end gives -1 and is not tried as a title.
        if (!ParseInteger(text, 0, count - 1, &index))
        {
            return -1;
        }
        return index;
    }
    return FindTestEntry(text);
}

std::string Lowered(const char* text)
{
    std::string lowered(text);
    for (char& c : lowered)
    {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the cast to unsigned char.
        c = char(tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// Titles are matched exactly; one that differs only in case is offered, else those that
// hold the text (in any case), up to three.
int UnknownScene(const char* text)
{
    std::string message = std::string("unknown scene '") + text + "'";
    std::string wanted = Lowered(text);
    std::vector<const char*> near;
    // Empty text is skipped because it would be found inside every title.
    for (int32 i = 0; i < CountTestEntries() && !wanted.empty(); ++i)
    {
        const char* title = g_testEntries[i].title;
        if (strcasecmp(title, text) == 0)
        {
            // A match that differs only in case replaces the partial matches gathered so far and
            // ends the search.
            near.assign(1, title);
            break;
        }
        if (Lowered(title).find(wanted) != std::string::npos)
        {
            near.push_back(title);
        }
    }
    // With four or more candidates none is listed: the text is then too vague for a useful hint.
    if (!near.empty() && near.size() <= 3)
    {
        message += "; did you mean ";
        for (size_t i = 0; i < near.size(); ++i)
        {
            // Three titles come out as 'A', 'B' or 'C': nothing before the first, a comma before
            // the second, " or " before the last.
            message += std::string(i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + "'" +
                       near[i] + "'";
        }
        message += "?";
    }
    message += " (pendra-run --list shows the titles and their indices, 0 to " +
               std::to_string(CountTestEntries() - 1) + ")";
    return UsageError("%s", message.c_str());
}

// peak and sum are the per-entry maxima and sums of the world profile over the run.
void PrintSummary(peWorld* world, int32 steps, const peProfile& peak, const peProfile& sum)
{
    // Static bodies never sleep on their own, so only the others count as awake.
    int32 awake = 0;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() != pe_staticBody && body->IsAwake())
        {
            ++awake;
        }
    }

    printf("steps: %d\n", steps);
    printf("bodies: %d\n", world->GetBodyCount());
    printf("awake: %d\n", awake);
    printf("contacts: %d\n", world->GetContactCount());
    printf("joints: %d\n", world->GetJointCount());
    const peSolverSettings& solver = world->GetSolverSettings();
    // Sequential-impulse prints no solver line, so its absence from the summary tells which solver
    // ran.
    if (solver.kind != peSolverKind::sequentialImpulse)
    {
        printf("solver: %s, %d sub-steps\n", peSolverName(solver.kind), solver.subSteps);
    }
    // Padded to 16 hexadecimal digits, the same form as RunReplay's "recorded checksum" line, so
    // the two can be compared by eye.
    printf("checksum: %016llx\n", static_cast<unsigned long long>(WorldChecksum(world)));

    // With no steps the averages are 0 and not a division by zero. Otherwise a sum of 30 ms over
    // 60 steps gives 0.5 ms.
    float32 scale = steps > 0 ? 1.0f / steps : 0.0f;
    // Each table row pairs a label with a pointer to a peProfile member, so sum and peak are read
    // through the same row.
    for (const ProfileField& field : g_profileFields)
    {
        printf("profile %s: average %.3f ms, peak %.3f ms\n", field.label,
               double(scale * sum.*field.value), double(peak.*field.value));
    }
}

// Screen text in screen order (top row first, drawing order within a row), then world text.
void PrintText(const HeadlessDebugDraw& renderer)
{
    std::vector<HeadlessDebugDraw::TextLine> lines = renderer.GetLines();
    // The sort must be stable, because lines that compare equal have to stay in drawing order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const HeadlessDebugDraw::TextLine& a, const HeadlessDebugDraw::TextLine& b)
                     {
                         if (a.onScreen != b.onScreen)
                         {
                             return a.onScreen;
                         }
                         // For two world lines this is false both ways, so they count as equal and
                         // keep their order. Screen lines go by y, the smallest first.
                         return a.onScreen && a.y < b.y;
                     });
    for (const HeadlessDebugDraw::TextLine& line : lines)
    {
        printf("%s\n", line.text.c_str());
    }
}

// Writes the JSON document and the dump the options ask for; returns the exit status.
int WriteOutputs(peWorld* world, const Options& options)
{
    // A build without JSON has an empty block here; Run refuses --json-out in that case before any
    // work is done.
    if (options.jsonOut != nullptr)
    {
#if defined(PENDRA_HAVE_JSON)
        // Opened and closed once before the serializer runs, because here errno can still tell why
        // the path is not writable. This empties an existing file.
        FILE* file = fopen(options.jsonOut, "w");
        if (file == nullptr)
        {
            fprintf(stderr, "pendra-run: cannot write '%s': %s\n", options.jsonOut,
                    strerror(errno));
            return e_fileError;
        }
        fclose(file);
        // The serializer says on standard output why the write failed.
        peJson json(options.jsonNumbers != nullptr && strcmp(options.jsonNumbers, "decimal") == 0);
        json.setStrictJson(options.strictJson);
        if (!json.writeToFile(world, options.jsonOut))
        {
            fprintf(stderr, "pendra-run: cannot write '%s'\n", options.jsonOut);
            return e_fileError;
        }
#endif
    }
    if (options.snapshotOut != nullptr)
    {
        std::vector<uint8> bytes;
        peSaveSnapshot(world, &bytes);
        FILE* file = fopen(options.snapshotOut, "wb");
        bool written = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose is reached whenever the file was opened, even after a short write, because it
        // stands before !written. Its failure counts, since buffered bytes may be lost only at
        // that point.
        if (file == nullptr || fclose(file) != 0 || !written)
        {
            fprintf(stderr, "pendra-run: cannot write '%s': %s\n", options.snapshotOut,
                    strerror(errno));
            return e_fileError;
        }
    }
    // Comes last, so a failed file write returns without a dump.
    if (options.dump)
    {
        world->Dump();
    }
    return e_success;
}

// Reads a --world file: a regular file or a pipe of at most s_worldByteLimit bytes.
// Anything else (a device that never ends, a directory) is refused with a message.
bool ReadWorldText(const char* path, std::string* text)
{
    // The file is opened first and examined through its descriptor, so the checks below apply to
    // the very file that is read, even if the path changes meanwhile.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        fprintf(stderr, "pendra-run: cannot read '%s': %s\n", path, strerror(errno));
        return false;
    }
    // Owns the stream from here on, and closing the stream closes fd too. That covers the early
    // returns below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(fd, "r"), fclose);
    struct stat status;
    if (!file || fstat(fd, &status) != 0)
    {
        fprintf(stderr, "pendra-run: cannot read '%s': %s\n", path, strerror(errno));
        // Without a stream nothing owns fd, so it must be closed by hand. With one, closing it
        // here as well would close it twice.
        if (!file)
        {
            close(fd);
        }
        return false;
    }
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
    {
        fprintf(stderr, "pendra-run: cannot read '%s': not a regular file or a pipe\n", path);
        return false;
    }
    const std::string tooLarge = std::string("pendra-run: cannot read '") + path +
                                 "': larger than the limit of " +
                                 std::to_string(s_worldByteLimit) + " bytes\n";
    // A regular file's size is known, so one that is too large is refused before any reading. A
    // pipe's size is not, so the loop has to count.
    if (S_ISREG(status.st_mode) && status.st_size > s_worldByteLimit)
    {
        fputs(tooLarge.c_str(), stderr);
        return false;
    }
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file.get())) > 0)
    {
        // Tested before appending, so the text never grows past the limit. This also catches a
        // regular file that grows while it is read. The count includes what *text held on entry,
        // so callers pass an empty string.
        if (text->size() + count > size_t(s_worldByteLimit))
        {
            fputs(tooLarge.c_str(), stderr);
            return false;
        }
        text->append(buffer, count);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart. Without this
    // a half-read file would pass for a whole one.
    if (ferror(file.get()))
    {
        fprintf(stderr, "pendra-run: cannot read '%s': %s\n", path, strerror(errno));
        return false;
    }
    return true;
}

// Steps a world as --world and --snapshot-in do: the options' step length and iterations, and
// the world switches the options name.
int StepAndReport(peWorld* world, const Options& options)
{
    const Settings& settings = options.settings;
    // stepHertz is at least 5 when it comes from the command line, so this cannot divide by zero;
    // 60 gives steps of about 0.0167 s.
    float32 timeStep = 1.0f / settings.stepHertz;
    // Not part of the result: every worker count gives the same bits.
    world->SetWorkerCount(settings.workerCount);
    peProfile peak;
    peProfile sum;
    // AccumulateProfile adds to these on every step, so they must start from zero. They stay zero
    // when there are no steps.
    memset(&peak, 0, sizeof(peak));
    memset(&sum, 0, sizeof(sum));
    for (int32 i = 0; i < options.steps; ++i)
    {
        world->Step(timeStep, settings.velocityIters, settings.positionIters);
        AccumulateProfile(world->GetProfile(), &peak, &sum);
    }
    // Printed before the files are written, so a failed write still leaves the figures on standard
    // output.
    PrintSummary(world, options.steps, peak, sum);
    return WriteOutputs(world, options);
}

// Steps the scene through the shell, with key events delivered between frames, and then reports on
// the test's world. A recording, if asked for, spans the whole loop, including the keys after the
// last step.
int RunScene(const Options& options)
{
    int32 index = FindScene(options.scene);
    if (index < 0)
    {
        return UnknownScene(options.scene);
    }

    // The shell runs the scene as the application does; starting it at the chosen row makes
    // that row its first scene.
    Test::SetRendererFactory(nullptr);
    // The shell is given the host's address, so the host is declared first and thereby destroyed
    // after it.
    HeadlessShellHost host;
    Shell shell(g_testEntries + index, &host);
    shell.GetSettings() = options.settings;
    // The shell also exposes its rate apart from the settings, so --hz is stored in both places.
    shell.GetSettingsHz() = options.settings.stepHertz;
    if (options.record != nullptr)
    {
        // A recording starts from the scene as built, as the application's F7 does.
        shell.SetRecordingPath(options.record);
        // The first toggle starts the recording; the second, after the loop, ends it. It must come
        // before any key or step, or those would be missing from the file.
        shell.ToggleRecording();
    }
    Test* test = shell.GetTest();
    // The static_cast is unchecked. It relies on the test drawing with a HeadlessDebugDraw, for
    // which the renderer factory was set to null before the shell was made.
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(test->GetRenderer());
    // Each frame applies them again; this is for what --steps 0 writes (--json-out,
    // --snapshot-out, --dump), which would otherwise hold the defaults.
    test->ApplyWorldSettings(options.settings);

    std::vector<KeyEvent> keys = options.keys;
    // Stable, so events of one frame keep their order on the command line: "5:a 5:-a" presses
    // before it releases.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    size_t nextKey = 0;

    // Runs one turn more than there are steps. With --steps 3, frames 0, 1 and 2 are stepped, and
    // turn 3 only delivers the keys set for it before leaving the loop.
    for (int32 frame = 0; frame <= options.steps; ++frame)
    {
        // nextKey moves on through the sorted list and never goes back. Frames start at 0 and rise
        // by one, so no event is passed over.
        for (; nextKey < keys.size() && keys[nextKey].frame == frame; ++nextKey)
        {
            if (keys[nextKey].release)
            {
                shell.SceneKeyboardUp(keys[nextKey].key);
            }
            else
            {
                shell.SceneKeyboard(keys[nextKey].key);
            }
        }
        if (frame == options.steps)
        {
            break;
        }

        renderer->BeginFrame();
        shell.StepFrame();

        if (options.text == TextMode::all ||
            (options.text == TextMode::last && frame == options.steps - 1))
        {
            PrintText(*renderer);
        }
    }

    // The scene keeps the profile's peaks and sums of every frame it stepped.
    PrintSummary(test->GetWorld(), options.steps, test->GetPeakProfile(), test->GetSumProfile());
    if (options.record != nullptr)
    {
        // Ends the recording after the summary, so the figures are printed even if the file cannot
        // be written.
        shell.ToggleRecording();
        // The shell says on screen why a recording was not written; the runner says it here.
        const std::string notWritten = "Recording not written: ";
        const std::string& status = shell.GetSessionStatus();
        // Recognises the failure by the shell's wording alone, so this prefix must match the
        // shell's message to the letter. The reason after it is what gets printed.
        if (status.compare(0, notWritten.size(), notWritten) == 0)
        {
            fprintf(stderr, "pendra-run: %s\n", status.c_str() + notWritten.size());
            return e_fileError;
        }
        SessionRecording written;
        std::string message;
        // Reads the file back, so a recording that cannot be loaded again fails this run and not a
        // later replay.
        if (!written.ReadFile(options.record, &message))
        {
            fprintf(stderr, "pendra-run: %s\n", message.c_str());
            return e_fileError;
        }
    }
    return WriteOutputs(test->GetWorld(), options);
}

int RunWorld(const Options& options)
{
#if defined(PENDRA_HAVE_JSON)
    std::string text;
    if (!ReadWorldText(options.world, &text))
    {
        return e_fileError;
    }
    // The serializer reads what it can of any text that parses; the runner holds the
    // document to what docs/pendra-run.md promises.
    std::string problem;
    peJson json(false);
    // The caller owns the returned world, which is deleted at the end. Null means failure, and the
    // problem text may then still be empty.
    peWorld* world = json.readDocument(text, &problem);
    if (world == nullptr)
    {
        fprintf(stderr, "pendra-run: '%s' is not a valid JSON world document%s%s\n",
                options.world, problem.empty() ? "" : ": ", problem.c_str());
        return e_fileError;
    }

    const Settings& settings = options.settings;
    // These three are set whether or not their options were given, so the defaults replace what
    // the document says. RunSnapshot instead changes only the switches that were given.
    world->SetWarmStarting(settings.warmStarting > 0);
    world->SetContinuousPhysics(settings.timeOfImpact > 0);
    world->SetSubStepping(settings.subStepping > 0);
    // Unlike the switches above, the solver in the document stands unless --solver or --substeps
    // was given.
    if (options.solverGiven)
    {
        ApplySolverChoice(settings, world);
    }
    int status = StepAndReport(world, options);
    delete world;
    return status;
#else
    return UsageError("%s: this build has no JSON support", options.world);
#endif
}

// Plays a session recorded in the test application and says whether it ends on the recorded
// bits.
int RunReplay(const Options& options)
{
    SessionRecording recording;
    std::string message;
    if (!recording.ReadFile(options.replay, &message))
    {
        fprintf(stderr, "pendra-run: %s\n", message.c_str());
        return e_fileError;
    }
    Test::SetRendererFactory(nullptr);
    HeadlessShellHost host;
    // Starts on the first scene of the table only because a shell needs one; StartReplay then gets
    // the recording. The test is fetched after that call, so the pointer belongs to the scene
    // being replayed.
    Shell shell(g_testEntries, &host);
    if (!shell.StartReplay(recording, &message))
    {
        fprintf(stderr, "pendra-run: '%s' cannot be replayed: %s\n", options.replay,
                message.c_str());
        return e_fileError;
    }
    Test* test = shell.GetTest();
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(test->GetRenderer());
    // The number of frames comes from the recording, as --steps is refused with --replay.
    for (int32 frame = 0; frame < recording.frames; ++frame)
    {
        renderer->BeginFrame();
        shell.StepFrame();
        if (options.text == TextMode::all ||
            (options.text == TextMode::last && frame == recording.frames - 1))
        {
            PrintText(*renderer);
        }
    }
    PrintSummary(test->GetWorld(), recording.frames, test->GetPeakProfile(), test->GetSumProfile());
    printf("recorded checksum: %016llx\n", static_cast<unsigned long long>(recording.checksum));
    // Files are written before the checksums are compared, so a replay that went astray still
    // leaves its final world for study. A mismatch then decides the exit status, whatever this
    // call returned.
    int status = WriteOutputs(test->GetWorld(), options);
    if (WorldChecksum(test->GetWorld()) != recording.checksum)
    {
        fprintf(stderr, "pendra-run: the replay of '%s' ends on other bits than the recording\n",
                options.replay);
        return e_fileError;
    }
    return status;
}

int RunSnapshot(const Options& options)
{
    std::string text;
    // Uses the same reader as --world, with its size limit and file checks. A std::string can hold
    // the zero bytes of binary data, and its size is passed along with it.
    if (!ReadWorldText(options.snapshotIn, &text))
    {
        return e_fileError;
    }
    peWorld world(peVec2(0.0f, 0.0f));
    std::string message;
    if (!peRestoreSnapshot(&world, text.data(), text.size(), nullptr, &message))
    {
        fprintf(stderr, "pendra-run: '%s' is not a snapshot this build reads: %s\n",
                options.snapshotIn, message.c_str());
        return e_fileError;
    }
    const Settings& settings = options.settings;
    // The snapshot carries its own switches, so only those named on the command line are changed.
    // Setting all of them would replace saved state with defaults.
    if (options.warmStartingGiven)
    {
        world.SetWarmStarting(settings.warmStarting > 0);
    }
    if (options.toiGiven)
    {
        world.SetContinuousPhysics(settings.timeOfImpact > 0);
    }
    if (options.subSteppingGiven)
    {
        world.SetSubStepping(settings.subStepping > 0);
    }
    if (options.solverGiven)
    {
        ApplySolverChoice(settings, &world);
    }
    return StepAndReport(&world, options);
}

// Every byte of standard output is part of the result: a full or closed output is
// a failed run.
int FinishOutput(int status)
{
    // The flush pushes out what is still buffered, and ferror remembers an earlier failed write.
    // Either one replaces the status given, even a success.
    if (fflush(stdout) != 0 || ferror(stdout))
    {
        fprintf(stderr, "pendra-run: cannot write standard output: %s\n", strerror(errno));
        return e_fileError;
    }
    return status;
}

// Parses, answers the options that need no world, then picks one runner. It returns the status and
// does not exit, so main can still check standard output.
int Run(int argc, char** argv)
{
    Options options;
    int status = ParseArguments(argc, argv, &options);
    if (status != e_success)
    {
        return status;
    }

    if (options.help)
    {
        printf("%s", s_usage);
        return e_success;
    }
    if (options.version)
    {
        printf("pendra-run %d.%d.%d\n", pe_version.major, pe_version.minor, pe_version.revision);
        return e_success;
    }

#if !defined(PENDRA_HAVE_JSON)
    // Checked before anything runs, so a long simulation does not end without the document it was
    // meant to write.
    if (options.jsonOut != nullptr)
    {
        return UsageError("%s: this build has no JSON support", "--json-out");
    }
#endif

    if (options.list)
    {
        // The table ends at a null factory. The number before the tab is the index that --scene
        // accepts.
        for (int32 i = 0; g_testEntries[i].factory != nullptr; ++i)
        {
            printf("%d\t%s\n", i, g_testEntries[i].title);
        }
        return e_success;
    }

    // ParseArguments let exactly one source through, so the order of these tests does not matter,
    // and without a scene the last line can only mean --world.
    if (options.snapshotIn != nullptr)
    {
        return RunSnapshot(options);
    }
    if (options.replay != nullptr)
    {
        return RunReplay(options);
    }
    return options.scene != nullptr ? RunScene(options) : RunWorld(options);
}
} // namespace

// open hands out the lowest free descriptor. With descriptor 1 closed, a --snapshot-out file could
// receive it, and the printed summary would end up inside that file.
int main(int argc, char** argv)
{
    // A closed standard output would hand its descriptor to the next file opened.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1)
    {
        fprintf(stderr, "pendra-run: cannot write standard output: %s\n", strerror(errno));
        return e_fileError;
    }
    return FinishOutput(Run(argc, argv));
}
