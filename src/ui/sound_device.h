#pragma once
// Whether the system offers a device the alarm sound can be played on (Qt Multimedia).

namespace lw {

bool soundDeviceFound();

}  // namespace lw
