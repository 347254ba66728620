/*
 * Turns a recorded session into a byte stream and back, and saves or loads that stream as a file.
 * Encode and Decode walk the same field order, so a change to one has to be mirrored in the other:
 * magic, version, title, frame count, checksum, snapshot, then the events. WriteFile encodes
 * everything in memory before it opens the file, and ReadFile gathers the file's bytes before
 * decoding them. Decode checks each count against the bytes left before relying on it, and
 * failures come back as false with a reason in message.
 */
#include "app/framework/SessionRecording.h"

#include "app/framework/Settings.h"
#include "engine/dynamics/snapshot/peSnapshotBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

// Eight separate characters with no terminating zero, so sizeof gives exactly the number of bytes
// written, compared and skipped.
constexpr char s_magic[8] = {'P', 'E', 'S', 'E', 'S', 'S', 'I', 'O'};
// Version 2 added the solver choice and its sub-steps to the settings; version 1 is still read
// (its sessions ran on the default solver).
constexpr uint32 s_version = 2;
// Far more than any session: a bound for counts read from a file before anything is sized.
constexpr uint32 s_maxEvents = 1u << 26;
constexpr uint32 s_maxBytes = 1u << 30;

using peSnapshotBytes::Reader;
using peSnapshotBytes::Writer;

// The order of these writes is the file format. A field added here also needs a new version, a
// guarded read in GetSettings, and a place in From, ApplyTo and operator==.
void PutSettings(Writer& w, const SessionSettings& s)
{
    w.F32(s.stepHertz);
    w.I32(s.velocityIters);
    w.I32(s.positionIters);
    w.I32(s.warmStarting);
    w.I32(s.timeOfImpact);
    w.I32(s.subStepping);
    w.I32(s.paused);
    w.I32(s.stepOnce);
    w.I32(s.solver);
    w.I32(s.subSteps);
}

SessionSettings GetSettings(Reader& r, uint32 version)
{
    SessionSettings s;
    s.stepHertz = r.F32();
    s.velocityIters = r.I32();
    s.positionIters = r.I32();
    s.warmStarting = r.I32();
    s.timeOfImpact = r.I32();
    s.subStepping = r.I32();
    s.paused = r.I32();
    s.stepOnce = r.I32();
    // For a version 1 stream both fields keep their member defaults, solver 0 and subSteps 4, and
    // the reader stays at the start of the next event.
    if (version >= 2)
    {
        s.solver = r.I32();
        s.subSteps = r.I32();
    }
    return s;
}

} // namespace

SessionSettings SessionSettings::From(const Settings& settings)
{
    SessionSettings s;
    s.stepHertz = settings.stepHertz;
    s.velocityIters = settings.velocityIters;
    s.positionIters = settings.positionIters;
    s.warmStarting = settings.warmStarting;
    s.timeOfImpact = settings.timeOfImpact;
    s.subStepping = settings.subStepping;
    s.paused = settings.paused;
    s.stepOnce = settings.stepOnce;
    s.solver = settings.solver;
    s.subSteps = settings.subSteps;
    return s;
}

// Overwrites just the fields a recording carries; the camera, the drawing switches and workerCount
// keep their values.
void SessionSettings::ApplyTo(Settings* settings) const
{
    settings->stepHertz = stepHertz;
    settings->velocityIters = velocityIters;
    settings->positionIters = positionIters;
    settings->warmStarting = warmStarting;
    settings->timeOfImpact = timeOfImpact;
    settings->subStepping = subStepping;
    settings->paused = paused;
    settings->stepOnce = stepOnce;
    settings->solver = solver;
    settings->subSteps = subSteps;
}

// Rates of 0.0f and -0.0f count as different here, while two NaN rates with the same bits count as
// equal.
bool SessionSettings::operator==(const SessionSettings& o) const
{
    // Bit patterns, so that a changed rate is seen even where the values compare equal.
    return memcmp(&stepHertz, &o.stepHertz, sizeof(float32)) == 0 &&
           velocityIters == o.velocityIters && positionIters == o.positionIters &&
           warmStarting == o.warmStarting && timeOfImpact == o.timeOfImpact &&
           subStepping == o.subStepping && paused == o.paused && stepOnce == o.stepOnce &&
           solver == o.solver && subSteps == o.subSteps;
}

void SessionRecording::Encode(std::vector<uint8>* bytes) const
{
    bytes->clear();
    Writer w(bytes);
    for (char c : s_magic)
    {
        w.U8(uint8(c));
    }
    // The current version is written even if this recording was decoded from a version 1 stream,
    // as PutSettings always writes the full set of fields.
    w.U32(s_version);
    w.U32(uint32(scene.size()));
    for (char c : scene)
    {
        w.U8(uint8(c));
    }
    w.I32(frames);
    w.U64(checksum);
    w.U32(uint32(snapshot.size()));
    for (uint8 b : snapshot)
    {
        w.U8(b);
    }
    w.U32(uint32(events.size()));
    for (const SessionEvent& e : events)
    {
        w.I32(e.frame);
        // The enumerator's number goes into the file, so existing SessionInput values must not be
        // renumbered.
        w.U8(uint32(e.kind));
        if (e.kind == SessionInput::settings)
        {
            PutSettings(w, e.settings);
        }
        else if (e.kind == SessionInput::keyDown || e.kind == SessionInput::keyUp)
        {
            w.U8(e.key);
        }
        else if (e.kind != SessionInput::bomb)
        {
            // Whatever is left carries a point, so a new kind without one needs its own branch
            // both here and in Decode.
            w.Vec2(e.point);
        }
    }
    w.Finish();
}

// Fills the members while reading, so after a failure the object may hold a mix of old and new
// values and should not be played. The message is set only on failure.
bool SessionRecording::Decode(const uint8* data, size_t size, std::string* message)
{
    auto fail = [&](const char* text)
    {
        *message = text;
        return false;
    };
    // The size test comes first, so memcmp never reads past a short or empty buffer.
    if (size < sizeof(s_magic) || memcmp(data, s_magic, sizeof(s_magic)) != 0)
    {
        return fail("not a session recording");
    }
    Reader r(data + sizeof(s_magic), size - sizeof(s_magic));
    uint32 version = r.U32();
    if (version != s_version && version != 1)
    {
        return fail("a session recording of another version");
    }
    uint32 titleLength = r.U32();
    if (titleLength > r.Remaining())
    {
        return fail("the recording is truncated");
    }
    scene.clear();
    for (uint32 i = 0; i < titleLength; ++i)
    {
        scene += char(r.U8());
    }
    frames = r.I32();
    checksum = r.U64();
    uint32 snapshotSize = r.U32();
    if (snapshotSize > r.Remaining() || snapshotSize > s_maxBytes || frames < 0)
    {
        return fail("the recording is truncated");
    }
    snapshot.resize(snapshotSize);
    for (uint32 i = 0; i < snapshotSize; ++i)
    {
        snapshot[i] = uint8(r.U8());
    }
    uint32 eventCount = r.U32();
    // An event takes at least 5 bytes, 4 for the frame and 1 for the kind, as a bomb does. With 12
    // bytes left, a count of 3 is refused because 12 / 5 gives 2. This keeps a damaged count from
    // sizing a huge vector below.
    if (eventCount > s_maxEvents || eventCount > r.Remaining() / 5)
    {
        return fail("the recording is truncated");
    }
    events.assign(eventCount, SessionEvent());
    for (SessionEvent& e : events)
    {
        e.frame = r.I32();
        uint32 kind = r.U8();
        // Relies on keyDown and settings being the lowest and highest kinds; a kind added after
        // settings must move the upper bound.
        if (kind < uint32(SessionInput::keyDown) || kind > uint32(SessionInput::settings))
        {
            return fail("the recording holds an unknown input");
        }
        e.kind = SessionInput(kind);
        if (e.kind == SessionInput::settings)
        {
            e.settings = GetSettings(r, version);
        }
        else if (e.kind == SessionInput::keyDown || e.kind == SessionInput::keyUp)
        {
            e.key = uint8(r.U8());
        }
        else if (e.kind != SessionInput::bomb)
        {
            e.point = r.Vec2();
        }
        // A frame equal to frames is accepted: with 100 frames recorded, the steps are 0 to 99 and
        // an input at 100 came after the last one.
        if (e.frame < 0 || e.frame > frames)
        {
            return fail("the recording holds an input outside its frames");
        }
    }
    // Reads inside the loop are not checked one by one; running out of bytes is reported here
    // unless a check on the values has returned earlier.
    if (r.Failed())
    {
        return fail("the recording is truncated");
    }
    if (r.Remaining() != 0)
    {
        return fail("the recording has bytes after its end");
    }
    return true;
}

bool SessionRecording::WriteFile(const char* path, std::string* message) const
{
    std::vector<uint8> bytes;
    Encode(&bytes);
    FILE* file = fopen(path, "wb");
    bool written = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The order matters: fclose runs for every file that was opened, even after a short write, and
    // its result counts because buffered bytes may fail to reach the disk only then.
    if (file == nullptr || fclose(file) != 0 || !written)
    {
        *message = std::string("cannot write '") + path + "': " + strerror(errno);
        return false;
    }
    return true;
}

bool SessionRecording::ReadFile(const char* path, std::string* message)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
    {
        *message = std::string("cannot read '") + path + "': " + strerror(errno);
        return false;
    }
    std::vector<uint8> bytes;
    uint8 buffer[65536];
    size_t count;
    // fread gives 0 at the end of the file and also on a read error, so a partly read file goes on
    // to Decode, whose length checks have to catch it.
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0 && bytes.size() < s_maxBytes)
    {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    fclose(file);
    std::string problem;
    if (!Decode(bytes.data(), bytes.size(), &problem))
    {
        *message = std::string("'") + path + "': " + problem;
        return false;
    }
    return true;
}
