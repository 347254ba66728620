// Two bundles of a colour in eight AVX2 lanes. Only this source is built for AVX2, and the
// solver calls it only where the processor has it (peSoftPairsAvailable), so the engine runs
// on every x86-64 processor.

#include "engine/dynamics/solver/peSoftContactKernels.h"

#if defined(PENDRA_SOFT_LANES_PAIRS)

int32 peRunPairedBundles(const peBundleRun& run, int32 pass, bool accumulate,
                         const peSolveConstants& k, float32 threshold)
{
    return peRunBundles<peAvx2PairLanes<pe_bundleWords>>(run, pass, accumulate, k, threshold);
}

#endif
