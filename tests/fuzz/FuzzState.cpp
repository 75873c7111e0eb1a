// libFuzzer target: any bytes a host hands to setStateInformation.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& w = tovelfuzz::world();
    w.first.processor.setStateInformation (data, (int) size);
    w.first.render();
    tovelfuzz::checkSavedStateRoundTrips (w.first.processor, w.second.processor);
    return 0;
}
