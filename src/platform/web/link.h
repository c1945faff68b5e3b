// The page's connection to a room server (link.cpp).
#pragma once

#include "platform/device.h"

namespace platform {

ServerLink* create_browser_link(const LinkAddress& address);

}  // namespace platform
