// SPDX-License-Identifier: GPL-3.0-or-later
// The window's network messages against a server on loopback: a Halt Tx
// releases the transmitter at once, a Free Text is typed into the send box,
// and each line the station reads goes out as a Decode.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/network_dialog.h"
#include "app/program_settings.h"
#include "common/constants.h"
#include "platform/posix/posix_udp_socket.h"
#include "station/read_text_format.h"
#include "station/station.h"
#include "tool/hell_encoder.h"
#include "window_fixture.h"

namespace qvr {
namespace {

using Bytes = std::vector<uint8_t>;

// A server as the message description has it, on its own UDP socket.
class LoopbackServer {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back. Test programs running side by side therefore do not compete for a fixed port.
  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackServer() { close(fd_); }
  uint16_t Port() const { return port_; }

  // The next datagram, letting the window run meanwhile; learns the
  // client's address from it.
  std::optional<Bytes> Receive(int withinMs = 2000) {
    // Larger than the largest UDP datagram, so nothing is cut off.
    Bytes buffer(65536);
    std::optional<Bytes> got;
    // The window runs on this same thread, so a blocking read would keep it from sending. qWaitFor
    // processes its events between the polls.
    const bool arrived = QTest::qWaitFor(
        [&] {
          // Set anew at each poll, because recvfrom overwrites it with the length of the sender's
          // address.
          socklen_t length = sizeof client_;
          const ssize_t n =
              recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&client_), &length);
          if (n < 0) return false;
          buffer.resize(static_cast<size_t>(n));
          got = buffer;
          return true;
        },
        withinMs);
    return arrived ? got : std::nullopt;
  }
  // The next datagram of a type, skipping others.
  std::optional<Bytes> ReceiveType(uint32_t type) {
    // The time limit applies to each datagram and not to the whole search, and skipped datagrams
    // are gone for later calls. Nothing is returned once a wait runs out.
    for (;;) {
      std::optional<Bytes> d = Receive();
      if (!d || TypeOf(*d) == type) return d;
    }
  }
  // Goes to the sender of the last datagram received, so a Receive must have succeeded before the
  // first Send.
  void Send(const Bytes& datagram) {
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
  }

  // Most significant byte first: 00 00 00 02 gives 2. A datagram that is too short makes at()
  // throw instead of reading past its end.
  static uint32_t Word(const Bytes& d, size_t at) {
    return (uint32_t{d.at(at)} << 24) | (uint32_t{d.at(at + 1)} << 16) | (uint32_t{d.at(at + 2)} << 8) | d.at(at + 3);
  }
  // The type is the third header word, after 2 * 4 bytes.
  static uint32_t TypeOf(const Bytes& d) { return Word(d, 8); }

  // A command to QuillonVR: header, id, then the fields.
  static Bytes Command(uint32_t type, const Bytes& fields) {
    Bytes b;
    for (uint32_t w : {0xadbccbdau, 3u, type}) Append(b, w);
    // The id is a length, 9 for "QuillonVR", and then its characters. The fields thus start at
    // byte 12 + 4 + 9 = 25.
    Append(b, 9);
    for (char c : std::string("QuillonVR")) b.push_back(static_cast<uint8_t>(c));
    b.insert(b.end(), fields.begin(), fields.end());
    return b;
  }
  // The inverse of Word: 9 becomes 00 00 00 09, as the cast keeps the low eight bits of each
  // shifted value.
  static void Append(Bytes& b, uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(w >> shift));
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  sockaddr_in client_{};
};

// The text with its length in front, then one byte for the flag; an empty text not to be sent is
// five zero bytes.
Bytes FreeTextFields(const std::string& text, bool send) {
  Bytes b;
  LoopbackServer::Append(b, static_cast<uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(send ? 1 : 0);
  return b;
}

class NetworkMessagesTest : public WindowTest {
 protected:
  MainWindowProbe StartTalking() {
    NetworkSettings settings;
    settings.target.port = server.Port();
    ProgramSettings::SetNetwork(settings);
    MainWindowProbe f = Start();
    form->OfferNetworkMessages(socket);
    // Waiting for this datagram also gives the server the client's address, without which the
    // tests could not send commands.
    const std::optional<Bytes> first = server.Receive();
    EXPECT_TRUE(first && LoopbackServer::TypeOf(*first) == 0) << "a heartbeat first";
    return f;
  }

  LoopbackServer server;
  PosixUdpSocket socket;
};

TEST_F(NetworkMessagesTest, HaltTxReleasesTheTransmitterAtOnce) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe f = StartTalking();
  f.Box("sendBox")->setPlainText("CQ CQ");
  f.Click("txButton");
  // Without this check the wait for the release below could pass on a transmitter that was never
  // keyed.
  ASSERT_TRUE(serial.keyed);

  QElapsedTimer sent;
  sent.start();
  server.Send(LoopbackServer::Command(8, {0}));
  // The socket's watch wakes the window; no timer is waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !serial.keyed; }, 100));
  EXPECT_LT(sent.elapsed(), 100);
  EXPECT_EQ(f.Button("txButton")->text(), "Tx ON");
  EXPECT_EQ(f.Box("sendBox")->toPlainText(), "") << "as Tx OFF: the unsent text is dropped";
  EXPECT_FALSE(f.Core().View().transmitting);
}

TEST_F(NetworkMessagesTest, FreeTextIsTypedIntoTheSendBox) {
  MainWindowProbe f = StartTalking();
  QPlainTextEdit* sendBox = f.Box("sendBox");
  sendBox->setPlainText("CQ ");
  server.Send(LoopbackServer::Command(9, FreeTextFields("pa3xyz de korva\r\nk\x07", true)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sendBox->toPlainText() != "CQ "; }, 2000));
  // Added after the text already there, with letters in upper case, CR LF as one line break and
  // the control character 07 dropped.
  EXPECT_EQ(sendBox->toPlainText(), "CQ PA3XYZ DE KORVA\nK");
  // A Status reports it as the text to be sent (its last field).
  const std::string tail = "CQ PA3XYZ DE KORVA\nK";
  const auto endsWithTail = [&](const Bytes& d) {
    return d.size() >= tail.size() && std::string(d.end() - static_cast<long>(tail.size()), d.end()) == tail;
  };
  std::optional<Bytes> status;
  // Status datagrams from before the text arrived may still be queued, so reading goes on until
  // one ends with it or none comes.
  do {
    status = server.ReceiveType(1);
  } while (status && !endsWithTail(*status));
  EXPECT_TRUE(status) << "no Status with the send box's new text";

  server.Send(LoopbackServer::Command(9, FreeTextFields("", false)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return sendBox->toPlainText().isEmpty(); }, 2000)) << "empty and not sent: cleared";
}

// The station's read lines, each as a Decode with its text and time.
TEST_F(NetworkMessagesTest, EachLineReadGoesOutAsADecode) {
  using namespace std::chrono;
  QSettings("QuillonVR", "QuillonVR").setValue("receiver/tracking", true);
  clock.now = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{12};
  MainWindowProbe f = StartTalking();
  f.ChooseSpeed(2);
  std::vector<int16_t> sound(20000, 0);
  const std::vector<int16_t> text =
      EncodeTextToSamples(U"CQ CQ DE PA3XYZ PA3XYZ AIRCRAFT SCATTER TEST 0123456789 K", {Speed::Cpm12, 1000.0f, {}});
  sound.insert(sound.end(), text.begin(), text.end());
  // Only whole slots are delivered. The division drops a part slot and 30 are added, so more than
  // 29 slots of silence follow the text and none of it is cut off.
  sound.resize((sound.size() / kSlotSamples + 30) * kSlotSamples, 0);
  const auto slotTime = duration_cast<system_clock::duration>(duration<double>(double(kSlotSamples) / kSampleRate));
  for (size_t at = 0; at + kSlotSamples <= sound.size(); at += kSlotSamples) {
    ASSERT_TRUE(soundIn.Deliver(std::span<const int16_t>(sound).subspan(at, kSlotSamples)));
    // The clock moves by the length of the sound delivered, so the lines' start times follow the
    // sound and not the speed of the test.
    clock.Advance(slotTime);
    f.DrainTick();
    f.ReceiveTick();
  }
  std::vector<std::string> expected;
  std::vector<uint32_t> expectedMs;
  for (const ReadTextLine& line : f.Core().ReadText().Lines()) {
    std::string t = Utf8Text(line.characters);
    // Decodes are expected without the spaces around the text, and a line of spaces alone is
    // expected to send none.
    const size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    expected.push_back(t.substr(first, t.find_last_not_of(' ') - first + 1));
    // Milliseconds since midnight UTC: a line starting at 07:12:00 gives 25920000. A day has
    // 86400000, which fits in 32 bits.
    expectedMs.push_back(
        static_cast<uint32_t>(duration_cast<milliseconds>(line.start - floor<days>(line.start)).count()));
  }
  ASSERT_FALSE(expected.empty()) << "no line of text was read";
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::optional<Bytes> decode = server.ReceiveType(2);
    ASSERT_TRUE(decode) << "decode " << i;
    const Bytes& d = *decode;
    const size_t fields = 12 + 4 + 9;
    EXPECT_EQ(d.at(fields), 1) << "new";
    EXPECT_EQ(LoopbackServer::Word(d, fields + 1), expectedMs[i]);
    // The mode is a length and four characters, hence the last two fours. With fields at 25, the
    // text's length is at byte 54 and its characters start at 58.
    const size_t textAt = fields + 1 + 4 + 4 + 8 + 4 + 4 + 4;  // after new, time, snr, dt, df, "HELL"
    const uint32_t length = LoopbackServer::Word(d, textAt);
    EXPECT_EQ(
        std::string(d.begin() + static_cast<long>(textAt + 4), d.begin() + static_cast<long>(textAt + 4 + length)),
        expected[i]);
  }
  // Each once; the line still being printed is not reported.
  while (const std::optional<Bytes> more = server.Receive(300)) {
    // Other types may still arrive; the loop ends after 300 ms without a datagram.
    EXPECT_NE(LoopbackServer::TypeOf(*more), 2u) << "a Decode more than the lines read";
  }
}

// Sent to 127.0.0.1:2237 until the dialog chooses otherwise; kept.
TEST_F(NetworkMessagesTest, SettingsFromTheDialogAreKept) {
  EXPECT_EQ(ProgramSettings::Network(), NetworkSettings{});
  EXPECT_EQ(NetworkSettings{}.target, (UdpTarget{"127.0.0.1", 2237, 1}));
  NetworkDialog dialog(NetworkSettings{}, nullptr);
  dialog.hostBox->setText("");
  EXPECT_FALSE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled()) << "on, without a server";
  // The spaces around the address must be gone from the dialog's choice below.
  dialog.hostBox->setText(" 239.255.0.1 ");
  dialog.portBox->setValue(2238);
  dialog.ttlBox->setValue(4);
  dialog.onBox->setChecked(false);
  EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
  const NetworkSettings chosen{false, {"239.255.0.1", 2238, 4}};
  EXPECT_EQ(dialog.Chosen(), chosen);
  ProgramSettings::SetNetwork(chosen);
  EXPECT_EQ(ProgramSettings::Network(), chosen);
  // Written past the dialog straight into the store. Cut to 16 bits, 70000 would become port 4464,
  // so the range must be checked before the value is narrowed.
  QSettings("QuillonVR", "QuillonVR").setValue("network/port", 70000);
  EXPECT_EQ(ProgramSettings::Network().target.port, 2237) << "a port out of range reads as the default";
}

}  // namespace
}  // namespace qvr
