/*
 * Asks Qt Multimedia afresh at each call for its audio outputs.
 */
#include "ui/sound_device.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace lw {

bool soundDeviceFound() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

}  // namespace lw
