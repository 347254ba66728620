#ifndef PE_JS_DEFINITION_H
#define PE_JS_DEFINITION_H

#include "bindings/js/src/peJsWorld.h"

#include "engine/common/peMath.h"

#include <emscripten/val.h>

// Addresses and definition objects, as every exported call reads them.

template <typename T> T* peJsFrom(peJsAddress address)
{
    return reinterpret_cast<T*>(uintptr_t(address));
}

inline peJsAddress peJsAddressOf(const void* object)
{
    return peJsAddress(reinterpret_cast<uintptr_t>(object));
}

/// Whether the definition has the member; absent members keep the engine's default.
inline bool peJsHas(const emscripten::val& def, const char* name)
{
    return !def[name].isUndefined();
}

inline void peJsRead(const emscripten::val& def, const char* name, float32* out)
{
    if (peJsHas(def, name))
    {
        *out = def[name].as<float>();
    }
}

inline void peJsRead(const emscripten::val& def, const char* name, bool* out)
{
    if (peJsHas(def, name))
    {
        *out = def[name].as<bool>();
    }
}

/// A vector member: an object with x and y.
inline void peJsRead(const emscripten::val& def, const char* name, peVec2* out)
{
    if (peJsHas(def, name))
    {
        emscripten::val v = def[name];
        out->Set(v["x"].as<float>(), v["y"].as<float>());
    }
}

/// The vector member, or zero.
inline peVec2 peJsVec(const emscripten::val& def, const char* name)
{
    peVec2 v(0.0f, 0.0f);
    peJsRead(def, name, &v);
    return v;
}

#endif
