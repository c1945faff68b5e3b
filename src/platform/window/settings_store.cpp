// The window keeps the settings' folder where it is, on the disk.
#include "platform/device.h"
#include "platform/face.h"
#include "platform/settings_file.h"

namespace platform {

FaceOffers face_offers() {
    FaceOffers offers;
    offers.vibration = false;
    offers.window = true;
    offers.largest_scale = device().window.largest_scale;
    return offers;
}

void fetch_settings_folder(const std::string& dir) { (void)dir; }

bool keep_settings_folder(const std::string& dir, std::string* error) {
    (void)dir;
    (void)error;
    return true;
}

}  // namespace platform
