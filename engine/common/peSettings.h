#ifndef PE_SETTINGS_H
#define PE_SETTINGS_H

#include <cstddef>
#include <cstdint>

#include "engine/common/peHooks.h"

// Sized scalar names. They are global because the world dump prints source
// text that uses them (`uint16(65535)`, `int16(-1)`).
typedef signed char int8;
typedef signed short int16;
typedef signed int int32;
typedef unsigned char uint8;
typedef unsigned short uint16;
typedef unsigned int uint32;
typedef float float32;
typedef double float64;

/// Caller errors are checked in debug builds only; the engine never throws. A failed check
/// goes to the host's assert function (peSetAssertFunction), by default the C library's
/// assertion message and abort.
#if defined(NDEBUG)
#define peAssert(condition, message) ((void)0)
#else
#define peAssert(condition, message)                                                           \
    ((condition) ? (void)0                                                                     \
                 : peReportAssert("(" #condition ") && (" #message ")", message, __FILE__,     \
                                  __LINE__, __func__))
#endif

#define peNotUsed(x) ((void)(x))

/// Marks a class internal to the library: a shared build of the library does not export it.
#if defined(PENDRA_SHARED_BUILD) && (defined(__GNUC__) || defined(__clang__))
#define PE_INTERNAL __attribute__((visibility("hidden")))
#else
#define PE_INTERNAL
#endif

/// For the few small functions of the solver's inner loops that the compiler would otherwise
/// call: a call there passes its results through memory.
#if defined(__GNUC__) || defined(__clang__)
#define PE_FORCE_INLINE inline __attribute__((always_inline))
#else
#define PE_FORCE_INLINE inline
#endif

/// Largest finite float; stands for infinity in minimum searches and unbounded ray fractions.
constexpr float32 pe_largeFloat = 3.40282347e+38f;
/// Two to the power −23: lengths below this count as zero.
constexpr float32 pe_floatEpsilon = 1.1920929e-07f;
/// π as a float.
constexpr float32 pe_piValue = 3.14159265359f;

// Collision

/// Most contact points in one manifold, impulse record and contact constraint.
constexpr int32 pe_manifoldPointCount = 2;
/// Most vertices of a polygon; a polygon built from more points keeps the first 8.
constexpr int32 pe_polygonVertexLimit = 8;
/// Margin added on every side of a proxy's tree box (metres).
constexpr float32 pe_fatAABBMargin = 0.1f;
/// Multiplier of a proxy's displacement when its tree box is predicted along the motion.
constexpr float32 pe_fatAABBPrediction = 2.0f;
/// Allowed overlap of collisions and constraints (metres).
constexpr float32 pe_linearTolerance = 0.005f;
/// Angular collision and constraint tolerance: 2 degrees (radians).
constexpr float32 pe_angularTolerance = 0.034906588f;
/// Skin radius of polygons, edges and chain children (metres).
constexpr float32 pe_polygonSkin = 2.0f * pe_linearTolerance;
/// A contact with more time-of-impact events than this in one step is left out of that step.
constexpr int32 pe_subStepLimit = 8;
/// Most contacts in one time-of-impact island; it holds twice as many bodies.
constexpr int32 pe_toiContactLimit = 32;

// Dynamics

/// Approach speed below which a contact gets no restitution (m/s).
constexpr float32 pe_restitutionThreshold = 1.0f;
/// Most linear correction one position iteration applies to one constraint (metres).
constexpr float32 pe_linearCorrectionLimit = 0.2f;
/// Most angular correction in one position iteration: 8 degrees (radians).
constexpr float32 pe_angularCorrectionLimit = 0.13962635f;
/// Most translation of a body in one step (metres); its square is compared.
constexpr float32 pe_stepTranslationLimit = 2.0f;
constexpr float32 pe_stepTranslationLimitSquared =
    pe_stepTranslationLimit * pe_stepTranslationLimit;
/// Most rotation of a body in one step (radians); its square is compared.
constexpr float32 pe_stepRotationLimit = 0.5f * pe_piValue;
constexpr float32 pe_stepRotationLimitSquared = pe_stepRotationLimit * pe_stepRotationLimit;
/// Fraction of the remaining overlap removed per contact position iteration.
constexpr float32 pe_positionCorrectionRate = 0.2f;
/// The same in the time-of-impact position solve.
constexpr float32 pe_toiPositionCorrectionRate = 0.75f;

// Sleep

/// Seconds every body of an island must rest before the island sleeps.
constexpr float32 pe_sleepDelay = 0.5f;
/// Linear speed at or below which a body rests (m/s); compared squared.
constexpr float32 pe_sleepLinearTolerance = 0.01f;
/// Angular speed at or below which a body rests: 2 degrees per second (rad/s); compared squared.
constexpr float32 pe_sleepAngularTolerance = 0.034906588f;

// Memory

/// Obtains memory from the C heap (or the host's allocation function, peSetAllocFunctions);
/// the result is not checked.
void* peAlloc(int32 size);
/// Returns memory to the C heap (or the host's free function).
void peFree(void* memory);
/// How many times peAlloc has been called since the program started; lets
/// tests show that a steady step touches no heap.
int32 peGetAllocationCount();
/// printf to standard output (or to the host's log function, peSetLogFunction); adds no
/// newline and does not flush.
void peLog(const char* format, ...);

/// The engine's version at compile time, for `#if` tests in user code. The build reads its
/// project version from these lines.
#define PENDRA_VERSION_MAJOR 2
#define PENDRA_VERSION_MINOR 2
#define PENDRA_VERSION_PATCH 2

/// Engine version.
struct peVersionRecord
{
    int32 major;
    int32 minor;
    int32 revision;
};

/// The version of the library linked, which may differ from the headers' macros when a
/// shared library was replaced: 2.2.2. Read-only.
extern const peVersionRecord pe_version;

#endif
