// libFuzzer entry for the store file's JSON reader.
#include "store_json_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcase::storeJson(data, size);
    return 0;
}
