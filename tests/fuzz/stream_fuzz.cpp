// Arbitrary bytes as a replay's text: the reader refuses them with a reason
// or takes them, without reading or writing out of bounds; what it takes it
// writes back in its own form, which reads back as the same stream.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::KeyStream stream;
    std::string why;
    if (!platform::read_stream(text, &stream, &why)) {
        if (why.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string written = platform::stream_text(stream);
    platform::KeyStream again;
    if (!platform::read_stream(written, &again, &why) || platform::stream_text(again) != written) {
        std::abort();
    }
    return 0;
}
