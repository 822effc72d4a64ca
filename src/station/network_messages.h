// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/utc_time.h"
#include "station/logged_contact.h"

namespace qvr {

// The UDP messages that WSJT-X exchanges with loggers and helper programs,
// as its published message description defines them. Every datagram is a
// header (magic number, schema number, message type, the sender's id) and
// the message's fields in the encodings of DatagramWriter.
inline constexpr uint32_t kNetworkMagic = 0xadbccbdau;
// The schemas we can speak; we offer the highest and fall back to what a
// server answers with.
inline constexpr uint32_t kLowestNetworkSchema = 2;
inline constexpr uint32_t kHighestNetworkSchema = 3;
// Our id in every message, and the only id whose commands we accept.
inline constexpr std::string_view kNetworkId = "QuillonVR";
inline constexpr std::string_view kNetworkMode = "HELL";

enum class NetworkMessageType : uint32_t {
  Heartbeat = 0,
  Status = 1,
  Decode = 2,
  Clear = 3,
  Reply = 4,
  QsoLogged = 5,
  Close = 6,
  Replay = 7,
  HaltTx = 8,
  FreeText = 9,
  WsprDecode = 10,
  Location = 11,
  LoggedAdif = 12,
};

// What a Status message reports of the station.
struct StationStatus {
  uint64_t dialFrequencyHz = 0;  // 0 while the rig's dial is unknown
  std::string dxCall;
  std::string report;
  bool txEnabled = false;     // the operator has switched transmission on
  bool transmitting = false;  // the transmitter sends now
  bool decoding = false;      // the text reader reads
  uint32_t rxOffsetHz = 0;    // audio frequency received
  uint32_t txOffsetHz = 0;    // audio frequency sent
  std::string ownCall;
  std::string ownGrid;
  std::string dxGrid;
  std::string submode;
  std::string txMessage;  // the text waiting to be sent

  bool operator==(const StationStatus&) const = default;
};

// One line of text read, as a Decode message reports it.
struct ReadLineReport {
  UtcTime heard{};        // when the line began
  int32_t snrDb = 0;      // estimated, in 2500 Hz
  double deltaTime = 0;   // seconds; no time slots, so 0
  uint32_t offsetHz = 0;  // audio frequency it was read at
  std::string text;       // UTF-8
  bool lowConfidence = false;
};

// The messages we send, each a whole datagram.
std::vector<uint8_t> EncodeHeartbeat(uint32_t schema, std::string_view version, std::string_view revision);
std::vector<uint8_t> EncodeStatus(uint32_t schema, const StationStatus& status);
std::vector<uint8_t> EncodeDecode(uint32_t schema, const ReadLineReport& line, bool isNew);
std::vector<uint8_t> EncodeQsoLogged(uint32_t schema, const LoggedContact& contact);
// The record wrapped in an ADIF header, so the text is a whole ADIF file.
std::vector<uint8_t> EncodeLoggedAdif(uint32_t schema, std::string_view adifRecord);
std::vector<uint8_t> EncodeClose(uint32_t schema);

// The messages we act on.
struct HaltTxCommand {
  bool autoTxOnly = false;
};
struct FreeTextCommand {
  std::string text;
  bool send = false;
};
struct ReplayCommand {};
// A server's heartbeat: the schema it speaks (at most the one we offered).
struct ServerHeartbeat {
  uint32_t schema = kHighestNetworkSchema;
};
using NetworkCommand = std::variant<HaltTxCommand, FreeTextCommand, ReplayCommand, ServerHeartbeat>;

// Reads one datagram. Anything but a well-formed message of the kinds
// above, in a schema we speak and addressed to our id, gives nothing.
std::optional<NetworkCommand> ParseNetworkCommand(std::span<const uint8_t> datagram);

}  // namespace qvr
