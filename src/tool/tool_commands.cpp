// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tool_commands.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "app/speed_tuning.h"
#include "tool/audio_reader.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool/parallel_analysis.h"
#include "tool/png_writer.h"
#include "tool/tool_error.h"
#include "tx/cw_id.h"

namespace qvr {
namespace {

constexpr const char* kProgram = "quillonvr-tool";
constexpr double kNyquist = kSampleRate / 2.0;

constexpr const char* kMainHelp =
    "Usage: quillonvr-tool COMMAND [OPTION]...\n"
    "Slow Feld Hell without a radio: make the transmitter's sound, or print a\n"
    "recording as the receiver does.\n"
    "\n"
    "Commands:\n"
    "  encode   text to a WAV file\n"
    "  decode   WAV file to a waterfall picture and a Hell plot picture\n"
    "\n"
    "'quillonvr-tool COMMAND --help' describes a command.\n";

constexpr const char* kEncodeHelp =
    "Usage: quillonvr-tool encode [OPTION]... TEXT... -o OUT.wav\n"
    "       quillonvr-tool encode [OPTION]... --file FILE -o OUT.wav\n"
    "Sends TEXT (the words joined by single spaces) as slow Feld Hell into a\n"
    "16-bit mono WAV file at 11025 samples per second.\n"
    "\n"
    "  --speed 3|6|12       characters per minute (default 12)\n"
    "  --frequency HZ       tone frequency in Hz, above 0 and below 5512.5 (default 1000)\n"
    "  --callsign CALL      end with the Morse identification \"DE CALL\"\n"
    "                       (at most 12 characters)\n"
    "  --file FILE          read the text (UTF-8) from FILE; '-' reads standard input\n"
    "  -o, --output OUT.wav the file to write\n"
    "  -h, --help           show this help\n"
    "\n"
    "Characters without a glyph (line breaks, tabs, anything outside Latin-1)\n"
    "are skipped; lower-case letters are sent as capitals.\n";

constexpr const char* kDecodeHelp =
    "Usage: quillonvr-tool decode [OPTION]... IN.wav --waterfall W.png --plot P.png\n"
    "Prints a recording as the receiver does. Any sample rate and channel count\n"
    "is taken (converted to 11025 Hz mono). Both pictures grow downward: one\n"
    "waterfall row per 4096 samples, and the Hell plot's text lines one below\n"
    "the other.\n"
    "\n"
    "  --speed 3|6|12        characters per minute (default 12)\n"
    "  --tune HZ             tuned frequency in Hz (default 1000)\n"
    "  --column N            tune as a click on waterfall column N does\n"
    "  --sensitivity 1..100  the Sensitivity slider (default 20)\n"
    "  --threshold 0..100    the Threshold slider (default 0)\n"
    "  --waterfall W.png     write the waterfall\n"
    "  --plot P.png          write the Hell plot\n"
    "  --threads 1..64       threads analysing the sound ahead of the painting\n"
    "                        (default: one per processor, at most 8; the\n"
    "                        pictures are the same for any number)\n"
    "  -q, --quiet           no progress on standard error\n"
    "  -h, --help            show this help\n";

// Bad usage: the message, a pointer to --help, exit status 2.
class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

// Walks the words of one command: options with values, in either the
// "--name value" or the "--name=value" spelling, and plain arguments.
class ArgWalker {
 public:
  explicit ArgWalker(const std::vector<std::string>& args) : args_(args) {}
  bool Done() const { return index_ >= args_.size(); }
  bool OptionsEnded() const { return optionsEnded_; }

  // True when the current word is the option `name` (or one of its
  // spellings); the value, if one is wanted, is then in `value`.
  bool Take(const std::string& name, const std::string& shortName, std::string* value) {
    const std::string& word = args_[index_];
    if (optionsEnded_) return false;
    if (value != nullptr && word.rfind(name + "=", 0) == 0) {
      *value = word.substr(name.size() + 1);
      ++index_;
      return true;
    }
    if (word != name && (shortName.empty() || word != shortName)) return false;
    ++index_;
    if (value != nullptr) {
      if (Done()) throw UsageError("option " + name + " needs a value");
      *value = args_[index_++];
    }
    return true;
  }
  // The current word as a plain argument; nothing for the "--" that ends
  // the options. An unknown option is bad usage.
  std::optional<std::string> TakePlain() {
    const std::string& word = args_[index_++];
    if (optionsEnded_) return word;
    if (word == "--") {
      optionsEnded_ = true;
      return std::nullopt;
    }
    if (word.size() > 1 && word[0] == '-') throw UsageError("unknown option '" + word + "'");
    return word;
  }

 private:
  const std::vector<std::string>& args_;
  size_t index_ = 0;
  bool optionsEnded_ = false;
};

int ParseInt(const std::string& option, const std::string& text, int low, int high) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || value < low || value > high) {
    throw UsageError(option + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return static_cast<int>(value);
}

float ParseFrequency(const std::string& option, const std::string& text) {
  size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || !std::isfinite(value) || value <= 0.0 || value >= kNyquist) {
    throw UsageError(option + ": '" + text + "' is not a frequency above 0 and below 5512.5 Hz");
  }
  return static_cast<float>(value);
}

int ParseSpeed(const std::string& text) {
  if (text == "3") return 0;
  if (text == "6") return 1;
  if (text == "12") return 2;
  throw UsageError("--speed: '" + text + "' is not one of 3, 6, 12");
}

std::string ReadAll(std::istream& in, const std::string& name) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ToolError(name + ": read error");
  return text.str();
}

// Runs a command body and turns its failures into messages and exit codes.
template <typename Body>
int Guarded(const char* command, std::ostream& err, Body body) {
  try {
    return body();
  } catch (const UsageError& e) {
    err << kProgram << ' ' << command << ": " << e.what() << "\nTry '" << kProgram << ' ' << command
        << " --help'.\n";
    return 2;
  } catch (const ToolError& e) {
    err << kProgram << ' ' << command << ": " << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    err << kProgram << ' ' << command << ": " << e.what() << '\n';
    return 1;
  }
}

// Progress on standard error: a line updated in place on a terminal, a
// plain line every few seconds otherwise. Short runs say nothing.
class ProgressReport {
 public:
  ProgressReport(std::ostream& err, bool tty, bool quiet) : err_(err), tty_(tty), quiet_(quiet) {}
  void operator()(double share) {
    if (quiet_) return;
    const auto now = std::chrono::steady_clock::now();
    const auto interval = tty_ ? std::chrono::milliseconds(250) : std::chrono::seconds(3);
    if (share < 1.0 && now - last_ < interval) return;
    if (share >= 1.0 && !shown_) return;
    last_ = now;
    const int percent = static_cast<int>(share * 100.0);
    if (tty_) {
      err_ << "\rdecoding: " << percent << "%" << (share >= 1.0 ? "\n" : "") << std::flush;
    } else if (share < 1.0) {
      err_ << "decoding: " << percent << "%\n" << std::flush;
    }
    shown_ = true;
  }

 private:
  std::ostream& err_;
  bool tty_;
  bool quiet_;
  bool shown_ = false;
  // The first report comes one interval after the start.
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

int RunEncode(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  return Guarded("encode", err, [&]() {
    EncodeSettings settings;
    std::string output;
    std::optional<std::string> textFile;
    std::vector<std::string> words;
    ArgWalker walk(args);
    while (!walk.Done()) {
      std::string value;
      if (walk.Take("--help", "-h", nullptr)) {
        out << kEncodeHelp;
        return 0;
      } else if (walk.Take("--speed", "", &value)) {
        settings.speedMode = ParseSpeed(value);
      } else if (walk.Take("--frequency", "", &value)) {
        settings.frequency = ParseFrequency("--frequency", value);
      } else if (walk.Take("--callsign", "", &value)) {
        if (value.size() > kCwIdMaxCallsignChars) {
          throw UsageError("--callsign: '" + value + "' is longer than " + std::to_string(kCwIdMaxCallsignChars) +
                           " characters");
        }
        settings.callsign = value;
      } else if (walk.Take("--file", "", &value)) {
        textFile = value;
      } else if (walk.Take("--output", "-o", &value)) {
        output = value;
      } else if (std::optional<std::string> word = walk.TakePlain()) {
        words.push_back(*word);
      }
    }
    if (output.empty()) throw UsageError("no output file given (-o OUT.wav)");
    if (textFile && !words.empty()) throw UsageError("give the text either as words or with --file, not both");

    std::string bytes;
    if (textFile) {
      if (*textFile == "-") {
        bytes = ReadAll(in, "standard input");
      } else {
        std::ifstream file(*textFile, std::ios::binary);
        if (!file) throw ToolError(*textFile + ": cannot open");
        bytes = ReadAll(file, *textFile);
      }
    } else {
      for (size_t i = 0; i < words.size(); ++i) bytes += (i > 0 ? " " : "") + words[i];
    }
    if (bytes.empty() && !settings.callsign) throw UsageError("no text to send");

    WavWriter wav(output, static_cast<int>(kSampleRate));
    EncodeText(DecodeUtf8(bytes), settings, [&wav](std::span<const int16_t> piece) { wav.Write(piece); });
    wav.Close();
    return 0;
  });
}

int RunDecode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressIsTty) {
  return Guarded("decode", err, [&]() {
    int speedMode = 2;
    std::optional<float> tune;
    std::optional<int> column;
    int sensitivity = 20;
    int threshold = 0;
    bool quiet = false;
    unsigned threads = DefaultAnalysisThreads();
    std::string input;
    std::string waterfallPath;
    std::string plotPath;
    std::string columnText;
    ArgWalker walk(args);
    while (!walk.Done()) {
      std::string value;
      if (walk.Take("--help", "-h", nullptr)) {
        out << kDecodeHelp;
        return 0;
      } else if (walk.Take("--speed", "", &value)) {
        speedMode = ParseSpeed(value);
      } else if (walk.Take("--tune", "", &value)) {
        tune = ParseFrequency("--tune", value);
      } else if (walk.Take("--column", "", &value)) {
        columnText = value;
        column = 0;
      } else if (walk.Take("--sensitivity", "", &value)) {
        sensitivity = ParseInt("--sensitivity", value, 1, 100);
      } else if (walk.Take("--threshold", "", &value)) {
        threshold = ParseInt("--threshold", value, 0, 100);
      } else if (walk.Take("--waterfall", "", &value)) {
        waterfallPath = value;
      } else if (walk.Take("--plot", "", &value)) {
        plotPath = value;
      } else if (walk.Take("--threads", "", &value)) {
        threads = static_cast<unsigned>(ParseInt("--threads", value, 1, 64));
      } else if (walk.Take("--quiet", "-q", nullptr)) {
        quiet = true;
      } else if (std::optional<std::string> word = walk.TakePlain()) {
        if (!input.empty()) throw UsageError("more than one input file ('" + input + "', '" + *word + "')");
        input = *word;
      }
    }
    if (input.empty()) throw UsageError("no input file given");
    if (waterfallPath.empty() && plotPath.empty()) {
      throw UsageError("nothing to write: give --waterfall W.png and/or --plot P.png");
    }
    if (tune && column) throw UsageError("give either --tune or --column, not both");

    // The column range depends on the speed, which may come after --column.
    const int width = SettingsForSpeed(speedMode).waterfallWidth;
    if (column) column = ParseInt("--column", columnText, 0, width - 1);
    const float frequency = column ? ClickFrequency(speedMode, *column) : tune.value_or(kDefaultTuneFrequency);

    DecodeSettings settings;
    settings.speedMode = speedMode;
    settings.tuneBin = TuneBinFor(speedMode, frequency);
    settings.plotGain = PlotGainFor(sensitivity);
    settings.plotThreshold = static_cast<float>(threshold);

    HellDecoder decoder(settings, ExpectedSlots(input));
    ProgressReport progress(err, progressIsTty, quiet);
    DecodeFile(input, decoder, std::ref(progress), threads);
    if (!waterfallPath.empty()) WritePng(waterfallPath, decoder.Waterfall());
    if (!plotPath.empty()) WritePng(plotPath, decoder.Plot());
    return 0;
  });
}

int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
            bool progressIsTty) {
  if (args.empty()) {
    err << kMainHelp;
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "encode") return RunEncode(rest, in, out, err);
  if (args[0] == "decode") return RunDecode(rest, out, err, progressIsTty);
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << kMainHelp;
    return 0;
  }
  if (args[0] == "--version") {
    out << kProgram << " " << QVR_VERSION << '\n';
    return 0;
  }
  err << kProgram << ": unknown command '" << args[0] << "'\nTry '" << kProgram << " --help'.\n";
  return 2;
}

}  // namespace qvr
