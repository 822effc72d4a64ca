// SPDX-License-Identifier: GPL-3.0-or-later
// Any text in the send box (NUL, characters above 255, huge pastes), with
// Tune Up, the beacon and "CW I/D" presses mixed in, through the real refill
// and text feed: the ring never holds more than its capacity, and every
// character taken from the send box arrives in the sent box, in order.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/display_tables.h"
#include "common/tuning.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_sound.h"
#include "tx/cw_id.h"
#include "tx/playback.h"
#include "tx/tx_ring.h"

namespace {

class Boxes final : public qvr::SendBoxes {
 public:
  std::optional<char32_t> TakeFirstCharacter() override {
    if (pending != 0) std::abort();  // the last one taken never reached the sent box
    if (next == send.size()) return std::nullopt;
    ++pending;
    taken.push_back(send[next]);
    return send[next++];
  }
  void InsertIntoSentBox(char32_t c) override {
    if (pending != 1) std::abort();
    --pending;
    sent.push_back(c);
  }
  void ClearSendBox() override {
    send.clear();
    next = 0;
  }
  size_t CopyBeaconIntoSendBox() override {
    if (next != send.size()) std::abort();  // only an empty send box is refilled
    send = beacon;
    next = 0;
    return send.size();
  }

  std::u32string send, beacon, taken, sent;
  size_t next = 0;  // the send box's text is send[next..]
  int pending = 0;
};

// Bytes below 0xF8 are characters of their own (NUL included); 0xF8..0xFF
// start a three-byte character up to U+7FFFF.
std::u32string Decode(const uint8_t* data, size_t size) {
  std::u32string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0xF8 || i + 2 >= size) {
      text.push_back(data[i]);
    } else {
      text.push_back(static_cast<char32_t>(((data[i] & 7u) << 16) | (data[i + 1] << 8) | data[i + 2]));
      i += 2;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t options = data[0];
  const uint8_t* script = data + 1;  // three bytes of actions, replayed
  const qvr::Speed speed = qvr::SpeedFromIndex((options & 3) % 3);
  const bool hugePaste = (options & 4) != 0;
  const int steps = 24 + (options >> 3);

  static const qvr::RampTableType ramp = qvr::BuildRampTable();
  static qvr::TxRing ring;
  static qvr::CwId cwId;
  qvr::FakeMessageBox messages;
  qvr::FakeSoundOutput output;
  qvr::Playback playback(output, messages, ring);
  const qvr::ModulatorSettings settings{speed, qvr::Tuning::For(speed, 1000.0f), &ramp};
  cwId.BuildCwId("PA3XYZ/P", 1000.0f, ramp);

  Boxes boxes;
  boxes.send = Decode(data + 4, size - 4);
  if (hugePaste && !boxes.send.empty()) {
    while (boxes.send.size() < (1u << 20)) boxes.send += boxes.send;
  }
  boxes.beacon = boxes.send.substr(0, 16);

  ring.Clear();
  playback.SetTransmitting(true);
  playback.OpenPlayback(11025);
  for (int step = 0; step < steps; ++step) {
    const uint8_t action = script[step % 3] >> ((step / 3) % 4 * 2) & 3;
    if (action == 1) playback.TuneOn() ? playback.StopTune() : playback.StartTune();
    if (action == 2) ring.Append(cwId.BlockSamples());  // refused whole when it does not fit
    if (action == 3) playback.SetBeacon(!playback.BeaconOn());
    output.Finish();
    playback.RefillPlayedBuffer(settings, boxes);
    if (ring.Queued() > qvr::TxRing::kCapacity) std::abort();
    if (boxes.pending != 0 || boxes.sent != boxes.taken) std::abort();
  }
  playback.SetTransmitting(false);
  playback.ClosePlayback();
  return 0;
}
