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

namespace
{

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

// The map is ordered by pointer value, so "first" means the lowest address.
template <typename Object, typename Name>
Object* FirstNamed(const std::map<Object*, Name>& names, const std::string& name)
{
    for (const auto& entry : names)
    {
        if (entry.second.text == name)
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
    for (const auto& entry : names)
    {
        if (entry.second.text == name)
        {
            objects.push_back(entry.first);
        }
    }
    return int(objects.size());
}

// Records name for object unless it is not UTF-8, which a document cannot hold.
template <typename Object, typename Name>
void Record(std::map<Object*, Name>& names, Object* object, const char* name, const char* kind)
{
    const std::string text = name != nullptr ? name : "";
    if (!peJsonIsUtf8(text))
    {
        peLog("Refused a %s name that is not UTF-8: a document cannot hold it\n", kind);
        return;
    }
    names[object] = Name{object->GetStamp(), text};
}

} // namespace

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
    const Json::ArrayIndex entry = Json::ArrayIndex(index);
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
        peJsonDecodeVector(*member, &value);
        return value;
    }
    const char* const keys[2] = {"x", "y"};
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
    return std::unique_ptr<peWorld>(readFromString(text));
}

std::unique_ptr<peWorld> peJson::readWorldFromFile(const char* filename)
{
    return std::unique_ptr<peWorld>(readFromFile(filename));
}
