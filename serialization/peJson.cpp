// The serializer's state, its name registry and the value encodings it offers to
// callers. Writing is in peJsonWriter.cpp, reading in peJsonReader.cpp.

#include "serialization/peJson.h"

#include <json/json.h>

#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "serialization/peJsonEncoding.h"
#include "serialization/peJsonValidation.h"

#include <unordered_map>

namespace
{

// Keeps the registry that ties names to bodies, fixtures and joints, and offers the document's
// float and vector encodings to callers. The public methods are thin: templates shared by the
// three kinds do the registry work, while the encoding helpers do the conversions. Setting a name
// stores the object's stamp and world beside the text. A lookup by object compares stamps
// directly, whereas a lookup by text first proves that the object still exists.
template <typename Object, typename Name>
std::string NameOf(const std::map<Object*, Name>& names, Object* object)
{
    const auto found = names.find(object);
    // A recycled address: the object named there was destroyed.
    if (found == names.end() || found->second.stamp != object->GetStamp())
    {
        return std::string();
    }
    return found->second.text;
}

// The overloads let Record stay one template for the three kinds; the world is taken while the
// object is alive, because later lookups may not follow its pointer.
const peWorld* WorldOf(const peBody* body)
{
    return body->GetWorld();
}

const peWorld* WorldOf(const peFixture* fixture)
{
    return fixture->GetBody()->GetWorld();
}

const peWorld* WorldOf(const peJoint* joint)
{
    return joint->GetBodyA()->GetWorld();
}

// The stamps of the world's own, live objects by address: a named address is looked up
// here, never followed, since the object may have been destroyed since it was named.
using LiveStamps = std::unordered_map<const void*, uint64_t>;

// The unnamed parameter only selects the overload by type. Its value may be a dangling pointer and
// is never read.
void CollectLive(const peWorld* world, const peBody*, LiveStamps* live)
{
    for (const peBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        (*live)[b] = b->GetStamp();
    }
}

void CollectLive(const peWorld* world, const peFixture*, LiveStamps* live)
{
    for (const peBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        for (const peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            (*live)[f] = f->GetStamp();
        }
    }
}

void CollectLive(const peWorld* world, const peJoint*, LiveStamps* live)
{
    for (const peJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext())
    {
        (*live)[j] = j->GetStamp();
    }
}

// Whether named objects still exist. Destroyed objects keep their entries (nothing tells
// the registry), so every lookup checks: the object's world must exist and list it with
// the stamp it was named with. Each world is walked at most once per lookup.
template <typename Object> class LiveCheck
{
public:
    template <typename Name> bool Exists(const Object* object, const Name& name)
    {
        // Entries of one world share a single walk, so a lookup over many matches costs one pass
        // per world, not one per object.
        auto found = m_worlds.find(name.world);
        if (found == m_worlds.end())
        {
            LiveStamps live;
            // A destroyed world is never walked. It is cached with an empty map, so the check
            // below fails for each object named in it.
            if (peWorld::IsLive(name.world))
            {
                CollectLive(name.world, object, &live);
            }
            found = m_worlds.emplace(name.world, std::move(live)).first;
        }
        const auto stamp = found->second.find(object);
        // The address alone is not enough: a new object may occupy it, and then its stamp differs
        // from the recorded one.
        return stamp != found->second.end() && stamp->second == name.stamp;
    }

private:
    std::map<const peWorld*, LiveStamps> m_worlds;
};

// The map is ordered by pointer value, so "first" means the lowest address.
template <typename Object, typename Name>
Object* FirstNamed(const std::map<Object*, Name>& names, const std::string& name)
{
    // The cache lives for one lookup only. Kept longer, it would miss objects created or destroyed
    // in between.
    LiveCheck<Object> check;
    for (const auto& entry : names)
    {
        // The text is compared first, so worlds are walked only for entries whose name matches.
        if (entry.second.text == name && check.Exists(entry.first, entry.second))
        {
            return entry.first;
        }
    }
    return nullptr;
}

template <typename Object, typename Name>
int AppendNamed(const std::map<Object*, Name>& names, const std::string& name,
                std::vector<Object*>& objects)
{
    LiveCheck<Object> check;
    for (const auto& entry : names)
    {
        if (entry.second.text == name && check.Exists(entry.first, entry.second))
        {
            objects.push_back(entry.first);
        }
    }
    // The count includes what the caller's vector already held: two earlier elements and three
    // matches give 5.
    return int(objects.size());
}

// Records name for object unless it is not UTF-8, which a document cannot hold.
template <typename Object, typename Name>
void Record(std::map<Object*, Name>& names, Object* object, const char* name, const char* kind)
{
    // A null name is stored as empty text, since building a std::string from null is undefined.
    const std::string text = name != nullptr ? name : "";
    if (!peJsonIsUtf8(text))
    {
        peLog("Refused a %s name that is not UTF-8: a document cannot hold it\n", kind);
        return;
    }
    // Overwrites the whole entry, stamp and world included, so naming a new object at a recycled
    // address replaces the stale record.
    names[object] = Name{object->GetStamp(), WorldOf(object), text};
}

} // namespace

// The flag shapes written values only. The decoding calls take no mode, so both forms can be read
// whatever it says.
peJson::peJson(bool decimalFloats) : m_decimalFloats(decimalFloats) {}

void peJson::setBodyName(peBody* body, const char* name)
{
    Record(m_bodyNames, body, name, "body");
}

void peJson::setFixtureName(peFixture* fixture, const char* name)
{
    Record(m_fixtureNames, fixture, name, "fixture");
}

void peJson::setJointName(peJoint* joint, const char* name)
{
    Record(m_jointNames, joint, name, "joint");
}

// The body must still exist if it was ever named, because its stamp is read through the pointer;
// for a pointer without an entry nothing is read.
std::string peJson::getBodyName(peBody* body)
{
    return NameOf(m_bodyNames, body);
}

std::string peJson::getFixtureName(peFixture* fixture)
{
    return NameOf(m_fixtureNames, fixture);
}

std::string peJson::getJointName(peJoint* joint)
{
    return NameOf(m_jointNames, joint);
}

peBody* peJson::getBodyByName(std::string name)
{
    return FirstNamed(m_bodyNames, name);
}

peFixture* peJson::getFixtureByName(std::string name)
{
    return FirstNamed(m_fixtureNames, name);
}

peJoint* peJson::getJointByName(std::string name)
{
    return FirstNamed(m_jointNames, name);
}

int peJson::getBodiesByName(std::string name, std::vector<peBody*>& bodies)
{
    return AppendNamed(m_bodyNames, name, bodies);
}

int peJson::getFixturesByName(std::string name, std::vector<peFixture*>& fixtures)
{
    return AppendNamed(m_fixtureNames, name, fixtures);
}

int peJson::getJointsByName(std::string name, std::vector<peJoint*>& joints)
{
    return AppendNamed(m_jointNames, name, joints);
}

void peJson::floatToJson(const char* name, float value, Json::Value& target)
{
    target[name] = peJsonEncodeScalar(value, m_decimalFloats);
}

void peJson::vecToJson(const char* name, peVec2 value, Json::Value& target, int index)
{
    if (index < 0)
    {
        target[name] = peJsonEncodeVector(value, m_decimalFloats);
        return;
    }
    // Writing an index past the end extends the list, and the entries skipped over read as null
    // until they are set.
    const Json::ArrayIndex entry = Json::ArrayIndex(index);
    // Vertex entries differ from scalars for 1: compact mode writes "3F800000" here, where
    // floatToJson writes the integer 1.
    target[name]["x"][entry] = peJsonEncodeVertexEntry(value.x, m_decimalFloats);
    target[name]["y"][entry] = peJsonEncodeVertexEntry(value.y, m_decimalFloats);
}

std::string peJson::floatToHex(float value)
{
    return peJsonFloatToHex(value);
}

float peJson::hexToFloat(std::string hex)
{
    float32 value = 0.0f;
    // Text after the eighth character is ignored, so "3F800000zz" gives 1, while shorter text
    // fails and gives 0. A result of 0 therefore does not tell failure from a stored zero.
    if (!peJsonHexToFloat(hex.substr(0, 8), &value))
    {
        return 0.0f;
    }
    return value;
}

float peJson::jsonToFloat(const char* name, Json::Value& source, float defaultValue)
{
    const Json::Value* member = peJsonMember(source, name);
    float32 value;
    // The null test must come first, and value is uninitialised unless the decoder reports
    // success, so it is not used on the other paths.
    if (member == nullptr || peJsonDecodeScalar(*member, &value) != peJsonRead::value)
    {
        return defaultValue;
    }
    return value;
}

peVec2 peJson::jsonToVec(const char* name, Json::Value& source, int index, peVec2 defaultValue)
{
    const Json::Value* member = peJsonMember(source, name);
    if (member == nullptr)
    {
        return defaultValue;
    }
    peVec2 value(0.0f, 0.0f);
    if (index < 0)
    {
        // The status is dropped, so the caller cannot tell an unreadable vector from a stored
        // zero; the default applies only to an absent key.
        peJsonDecodeVector(*member, &value);
        return value;
    }
    const char* const keys[2] = {"x", "y"};
    // Each component is read on its own: with "x" holding [1, 2] and "y" holding [5], index 1
    // gives (2, 0).
    for (int32 i = 0; i < 2; ++i)
    {
        const Json::Value* list = peJsonMember(*member, keys[i]);
        if (list == nullptr || !list->isArray() || Json::ArrayIndex(index) >= list->size())
        {
            continue;
        }
        float32 component;
        if (peJsonDecodeScalar((*list)[Json::ArrayIndex(index)], &component) == peJsonRead::value)
        {
            value(i) = component;
        }
    }
    return value;
}

std::unique_ptr<peWorld> peJson::readWorldFromString(const std::string& text)
{
    // The reader's world is made with new, so the pointer's default delete matches it.
    return std::unique_ptr<peWorld>(readFromString(text));
}

std::unique_ptr<peWorld> peJson::readWorldFromFile(const char* filename)
{
    return std::unique_ptr<peWorld>(readFromFile(filename));
}
