// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool/tool_commands.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "common/tuning.h"
#include "rx/text_stacker.h"
#include "tool/audio_reader.h"
#include "tool/channel_simulator.h"
#include "tool/clock_error.h"
#include "tool/hell_decoder.h"
#include "tool/hell_encoder.h"
#include "tool/parallel_analysis.h"
#include "tool/png_writer.h"
#include "tool/read_text_output.h"
#include "tool/stacked_strip.h"
#include "tool/tool_error.h"
#include "tx/cw_id.h"

namespace qvr {
namespace {

// Runs the tool's commands: picks one by the first word, reads its options, checks them together
// and then drives the encoder, the decoder or the channel simulator. Each command body runs inside
// one guard that turns exceptions into a message on the error stream and an exit status: 2 for bad
// usage, 1 for other failures, 0 when all went well. Parsing helpers report a bad value by
// throwing, so the bodies have no error returns to pass along. Options are gathered first and
// checked against each other only after the last word, so their order on the command line rarely
// matters.
constexpr const char* kProgram = "quillonvr-tool";
// Half the sample rate, 5512.5 Hz at 11025 samples per second. The encode help and
// ParseFrequency's message spell that figure out as text, so they have to change with it.
constexpr double kNyquist = kSampleRate / 2.0;

constexpr const char* kMainHelp =
    "Usage: quillonvr-tool COMMAND [OPTION]...\n"
    "Slow Feld Hell without a radio: make the transmitter's sound, or print a\n"
    "recording as the receiver does.\n"
    "\n"
    "Commands:\n"
    "  encode   text to a WAV file\n"
    "  decode   WAV file to a waterfall picture, a Hell plot picture and the read text\n"
    "  simulate WAV file through a simulated radio channel to another WAV file\n"
    "\n"
    "'quillonvr-tool COMMAND --help' describes a command.\n";

// The defaults, ranges and the callsign length are plain text here. A change to the parsing code
// or to kCwIdMaxCallsignChars has to be repeated by hand.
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

// The slider defaults stated here are set as the starting values of locals in RunDecode, and the
// ranges are the ones passed to ParseInt and ParseNumber there.
constexpr const char* kDecodeHelp =
    "Usage: quillonvr-tool decode [OPTION]... IN.wav --waterfall W.png --plot P.png\n"
    "       quillonvr-tool decode [OPTION]... --text [--json] IN.wav\n"
    "       quillonvr-tool decode [OPTION]... --text --stack [--json] IN.wav...\n"
    "Prints a recording as the receiver does. Any sample rate and channel count\n"
    "is taken (converted to 11025 Hz mono). Both pictures grow downward: one\n"
    "waterfall row per 4096 samples, and the Hell plot's text lines one below\n"
    "the other. The read text goes to standard output, a row per plot line.\n"
    "\n"
    "  --speed 3|6|12        characters per minute (default 12)\n"
    "  --tune HZ             tuned frequency in Hz (default 1000)\n"
    "  --column N            tune as a click on waterfall column N does\n"
    "  --sensitivity 1..100  the Sensitivity slider (default 20)\n"
    "  --threshold 0..100    the Threshold slider (default 0)\n"
    "  --track               print the plot with the tracking receiver, which\n"
    "                        follows a drifting signal near the tuning\n"
    "  --capture 300..1000   how far from the tuning it looks, Hz (default 300)\n"
    "  --waterfall W.png     write the waterfall\n"
    "  --plot P.png          write the Hell plot\n"
    "  --text                print the text the receiver reads, a row per plot\n"
    "                        line: the line's start in seconds, then its text\n"
    "                        (implies --track: only the tracking receiver reads)\n"
    "  --json                with --text: a JSON object per line, with each\n"
    "                        character's confidence (0..1) and offset\n"
    "  --stack               with --text: find the repeats of a text in the\n"
    "                        recordings given (one or more: each its own\n"
    "                        pass, or several repeats in one), add them up\n"
    "                        aligned, and print the text read from the sum\n"
    "  --period SECONDS      with --stack: the text repeats this often\n"
    "                        (default: found from the repeats)\n"
    "  --stack-text TEXT     with --stack: the text that repeats, if known\n"
    "  --ppm N               with --stack: the sender's clock error, parts per\n"
    "                        million (default: estimated from the repeats)\n"
    "  --stack-plot P.png    with --stack: also write the stacked picture, the\n"
    "                        repeats' dots averaged as they were added\n"
    "  --threads 1..64       threads analysing the sound ahead of the painting\n"
    "                        (default: one per processor, at most 8; the\n"
    "                        pictures are the same for any number)\n"
    "  -q, --quiet           no progress on standard error\n"
    "  -h, --help            show this help\n";

constexpr const char* kSimulateHelp =
    "Usage: quillonvr-tool simulate [OPTION]... IN.wav OUT.wav\n"
    "Passes a recording through a simulated channel: the sender's clock error,\n"
    "frequency offset and drift, slow fade, flutter, a second path, white\n"
    "Gaussian noise. The output is 16-bit mono at 11025 samples per second,\n"
    "clipped.\n"
    "\n"
    "  --snr DB               noise so that the keyed tone's power over the noise\n"
    "                         power in 2500 Hz is DB, the tone's power averaged\n"
    "                         over the fade and flutter (default: no noise)\n"
    "  --noise DBFS           noise RMS relative to full scale (default -24); the\n"
    "                         signal is scaled to meet --snr\n"
    "  --offset HZ            frequency shift (default 0)\n"
    "  --drift HZ_PER_S       linear drift of the shift, centred on the middle\n"
    "                         of the recording (default 0)\n"
    "  --sweep-limit HZ       fold the drift back at +-HZ (default: no limit)\n"
    "  --pass SWING:RATE      an aircraft pass: the shift swings through +-SWING Hz\n"
    "                         along a tanh curve, fastest (RATE Hz/s) at the crossing\n"
    "  --crossing SECONDS     when the pass crosses (default: the middle)\n"
    "  --reflection SECONDS[:CENTRE]  the signal only for SECONDS around CENTRE\n"
    "                         (default: the middle), with raised-cosine edges;\n"
    "                         --snr holds within it\n"
    "  --fade SECONDS[:FLOOR] slow fade with this period down to FLOOR dB\n"
    "                         (default -30), full at the middle\n"
    "  --flutter HZ[:DEPTH]   amplitude flutter, depth 0..1 (default 0.5)\n"
    "  --path2-offset HZ      a second path with this shift (default 0)\n"
    "  --path2-drift HZ_PER_S its drift (default 0)\n"
    "  --path2-gain DB        its level against the first path (default 0)\n"
    "  --ppm N                the sender's sound card runs N parts per million\n"
    "                         fast (negative: slow), -10000..10000: every tone\n"
    "                         is (1 + N/1e6) times higher and the text that\n"
    "                         much shorter (default 0)\n"
    "  --seed N               noise seed (default 1)\n"
    "  -h, --help             show this help\n";

// Bad usage: the message, a pointer to --help, exit status 2.
class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

// Walks the words of one command: options with values, in either the
// "--name value" or the "--name=value" spelling, and plain arguments.
class ArgWalker {
 public:
  // Keeps a reference to the words, not a copy, so the vector must outlive the walker.
  explicit ArgWalker(const std::vector<std::string>& args) : args_(args) {}
  // Take and TakePlain read the current word without checking that there is one, so a caller has
  // to see Done() return false before each round.
  bool Done() const { return index_ >= args_.size(); }
  bool OptionsEnded() const { return optionsEnded_; }

  // True when the current word is the option `name` (or one of its
  // spellings); the value, if one is wanted, is then in `value`.
  bool Take(const std::string& name, const std::string& shortName, std::string* value) {
    // A word that does not match is left in place, which lets a caller try one option after
    // another on the same word and end with TakePlain.
    const std::string& word = args_[index_];
    if (optionsEnded_) return false;
    // The equals sign is part of the comparison, so "--stack-text=CQ" is not mistaken for a longer
    // spelling of another option. This form works for the long name only, and only where a value
    // is wanted: "--quiet=1" matches nothing here and ends as an unknown option in TakePlain.
    if (value != nullptr && word.rfind(name + "=", 0) == 0) {
      *value = word.substr(name.size() + 1);
      ++index_;
      return true;
    }
    // The whole word must match; shortened names are not accepted. An empty shortName means the
    // option has none, and the test for it keeps an empty word from matching.
    if (word != name && (shortName.empty() || word != shortName)) return false;
    ++index_;
    // The next word is taken as the value whatever it looks like, so "--offset -50" gives "-50"
    // and the minus sign does not make it an option.
    if (value != nullptr) {
      if (Done()) throw UsageError("option " + name + " needs a value");
      *value = args_[index_++];
    }
    return true;
  }
  // The current word as a plain argument; nothing for the "--" that ends
  // the options. An unknown option is bad usage.
  std::optional<std::string> TakePlain() {
    // The word is consumed before it is judged, so the "--" is passed over as well and the
    // caller's loop moves on.
    const std::string& word = args_[index_++];
    if (optionsEnded_) return word;
    // Only the first "--" ends the options. A second one has already been returned above as a
    // plain word, as has a text such as "-73" that follows the first.
    if (word == "--") {
      optionsEnded_ = true;
      return std::nullopt;
    }
    // A lone "-" is a plain argument, since it has no letter after the dash. Callers try their
    // options before this call, so a dashed word that gets here is one they do not know.
    if (word.size() > 1 && word[0] == '-') throw UsageError("unknown option '" + word + "'");
    return word;
  }

 private:
  const std::vector<std::string>& args_;
  size_t index_ = 0;
  bool optionsEnded_ = false;
};

// Reads a decimal whole number that must fill the whole text and lie within low and high, both
// included. `used` tells how many characters the number took: for "12x" it is 2 against a length
// of 3, so the word is refused.
int ParseInt(const std::string& option, const std::string& text, int low, int high) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    // Text that is no number, or one too large for a long, leaves `used` at 0, which cannot equal
    // the length of a text that has characters. An empty text has length 0 too, hence the separate
    // test for it below.
    used = 0;
  }
  if (used != text.size() || text.empty() || value < low || value > high) {
    throw UsageError(option + ": '" + text + "' is not a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  // The range was checked on the long, between two int limits, so the narrowing loses nothing.
  return static_cast<int>(value);
}

// The whole text as a finite number; nothing when it is not one.
std::optional<double> ReadNumber(const std::string& text) {
  size_t used = 0;
  double value = 0.0;
  try {
    // An empty text and a value out of a double's range, such as "1e999", both throw, so neither
    // needs a test of its own.
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // stod also accepts "inf" and "nan". NaN has to be stopped here: it compares false with both
  // limits, so the range checks of the callers would let it through.
  if (used != text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A frequency the sample rate can carry: above 0 and below half the rate.
float ParseFrequency(const std::string& option, const std::string& text) {
  const std::optional<double> value = ReadNumber(text);
  // Both ends are excluded, unlike in ParseNumber: 0 and 5512.5 themselves are refused.
  if (!value || *value <= 0.0 || *value >= kNyquist) {
    throw UsageError(option + ": '" + text + "' is not a frequency above 0 and below 5512.5 Hz");
  }
  return static_cast<float>(*value);
}

// Reads a number from low to high, both included, and returns it as a double.
double ParseNumber(const std::string& option, const std::string& text, double low, double high) {
  const std::optional<double> value = ReadNumber(text);
  if (!value || *value < low || *value > high) {
    // The stream writes the limits in short form, "5 to 3600", where std::to_string would give
    // "5.000000 to 3600.000000".
    std::ostringstream range;
    range << low << " to " << high;
    throw UsageError(option + ": '" + text + "' is not a number from " + range.str());
  }
  return *value;
}

// "A[:B]": the first number and, when given, the second.
std::pair<double, std::optional<double>> ParsePair(const std::string& option, const std::string& text, double low1,
                                                   double high1, double low2, double high2) {
  // The text is split at the first colon, so "150:7.5" gives 150 and 7.5. In "1:2:3" the second
  // part is "2:3", which is not a number and is refused.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return {ParseNumber(option, text, low1, high1), std::nullopt};
  // A colon promises a second number: "30:" is bad usage and does not fall back to the default.
  // The parts are read from left to right, so a fault in the first is the one reported.
  return {ParseNumber(option, text.substr(0, colon), low1, high1),
          ParseNumber(option, text.substr(colon + 1), low2, high2)};
}

// The spelling is compared, not the value, so "12.0" and "06" are refused.
Speed ParseSpeed(const std::string& text) {
  if (text == "3") return Speed::Cpm3;
  if (text == "6") return Speed::Cpm6;
  if (text == "12") return Speed::Cpm12;
  throw UsageError("--speed: '" + text + "' is not one of 3, 6, 12");
}

// The identification's callsign: counted in characters, each sent as its
// 8-bit code, as the window stores one typed into the set-up panel.
std::string ParseCallsign(const std::string& value) {
  // Converted before it is measured, so the length limit below counts codes and not UTF-8 bytes; a
  // letter that takes two bytes in UTF-8 uses one of the allowed places.
  const std::optional<std::string> codes = CallsignCodes(value);
  if (!codes) {
    throw UsageError("--callsign: '" + value +
                     "' has a character the identification cannot send (only U+0000 to U+00FF, in UTF-8)");
  }
  if (codes->size() > kCwIdMaxCallsignChars) {
    throw UsageError("--callsign: '" + value + "' is longer than " + std::to_string(kCwIdMaxCallsignChars) +
                     " characters");
  }
  return *codes;
}

// A whole text file; a failure names the file and the system's reason (a
// directory opens, and only its read fails).
std::string ReadTextFile(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Opened in binary mode, so the bytes arrive without any translation of line ends.
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw ToolError(path + ": cannot open: " + std::strerror(errno));
  std::string text;
  std::array<char, 16384> chunk{};
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // Saved straight after the read, because later calls, such as those that build the message,
    // may change errno.
    const int error = errno;
    if (std::ferror(file.get()) != 0) throw ToolError(path + ": cannot read: " + std::strerror(error));
    text.append(chunk.data(), n);
    // With errors ruled out above, a short count means the end of the file. A file of exactly
    // 16384 bytes takes a second read, which returns 0 and ends the loop.
    if (n < chunk.size()) return text;
  }
}

std::string ReadAll(std::istream& in, const std::string& name) {
  std::ostringstream text;
  // Copies everything up to the end of the input at once. With no input the insertion puts `text`
  // into a failed state, but its string is still the empty one that is wanted.
  text << in.rdbuf();
  if (in.bad()) throw ToolError(name + ": read error");
  return text.str();
}

// Runs a command body and turns its failures into messages and exit codes.
template <typename Body>
int Guarded(const char* command, std::ostream& err, Body body) {
  try {
    // The body's return value is the exit status, so a command that prints its help returns 0
    // through here as well.
    return body();
  } catch (const UsageError& e) {
    // UsageError is a ToolError, so its handler has to come first; after the other one it would
    // never run, and bad usage would end with status 1 and no pointer to --help.
    err << kProgram << ' ' << command << ": " << e.what() << "\nTry '" << kProgram << ' ' << command << " --help'.\n";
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
    // Calls come far more often than reports are wanted: one is let through every 250 ms on a
    // terminal, every 3 s elsewhere. The final call, with a share of 1, is exempt so that the
    // terminal line can be finished.
    if (share < 1.0 && now - last_ < interval) return;
    // When nothing was printed before the end, the end is not printed either, which keeps short
    // runs silent.
    if (share >= 1.0 && !shown_) return;
    last_ = now;
    // Rounded down, so 0.999 shows as 99% and 100% appears only when the share reaches 1.
    const int percent = static_cast<int>(share * 100.0);
    if (tty_) {
      // The carriage return brings the cursor back to overwrite the last report. The line feed
      // comes with the final one, so that later output starts on a fresh line.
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

// Collects the options and words, gets the text from one source and streams the encoded samples to
// the output file.
int RunEncode(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  return Guarded("encode", err, [&]() {
    EncodeSettings settings;
    std::string output;
    std::optional<std::string> textFile;
    std::vector<std::string> words;
    ArgWalker walk(args);
    while (!walk.Done()) {
      std::string value;
      // Help is given as soon as its word is reached, without looking at the rest. Words before it
      // have been parsed by then, so "--speed 5 --help" still ends as bad usage.
      if (walk.Take("--help", "-h", nullptr)) {
        out << kEncodeHelp;
        return 0;
      } else if (walk.Take("--speed", "", &value)) {
        settings.speed = ParseSpeed(value);
      } else if (walk.Take("--frequency", "", &value)) {
        settings.frequency = ParseFrequency("--frequency", value);
      } else if (walk.Take("--callsign", "", &value)) {
        settings.callsign = ParseCallsign(value);
      } else if (walk.Take("--file", "", &value)) {
        textFile = value;
      } else if (walk.Take("--output", "-o", &value)) {
        // The word after "--" yields an empty optional from TakePlain, so the last branch of this
        // chain adds nothing for it.
        output = value;
      } else if (std::optional<std::string> word = walk.TakePlain()) {
        words.push_back(*word);
      }
    }
    // The usage checks and the reading of the text all come before the writer is made, so a
    // mistake on the command line ends the command before it turns to the output file.
    if (output.empty()) throw UsageError("no output file given (-o OUT.wav)");
    if (textFile && !words.empty()) throw UsageError("give the text either as words or with --file, not both");

    std::string bytes;
    if (textFile) {
      if (*textFile == "-") {
        bytes = ReadAll(in, "standard input");
      } else {
        bytes = ReadTextFile(*textFile);
      }
    } else {
      // The space goes before each word but the first: "CQ" and "DE" become "CQ DE", with none at
      // the end.
      for (size_t i = 0; i < words.size(); ++i) bytes += (i > 0 ? " " : "") + words[i];
    }
    // An empty text is accepted when a callsign is set, as there is still the identification to
    // send.
    if (bytes.empty() && !settings.callsign) throw UsageError("no text to send");

    WavWriter wav(output, static_cast<int>(kSampleRate));
    // The samples go to the writer piece by piece as they are made, so this function never holds
    // the whole sound.
    EncodeText(DecodeUtf8(bytes), settings, [&wav](std::span<const int16_t> piece) { wav.Write(piece); });
    // Closed by an explicit call inside the guard, so that an exception from it would become a
    // message and a failing exit status.
    wav.Close();
    return 0;
  });
}

// Reads the options, checks which ones go together and then takes one of two paths: with --stack,
// all recordings are decoded one after another and their glyph scores added up; without it, a
// single recording is decoded into pictures, text or both.
int RunDecode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressIsTty) {
  return Guarded("decode", err, [&]() {
    Speed speed = Speed::Cpm12;
    std::optional<float> tune;
    std::optional<int> column;
    int sensitivity = 20;
    int threshold = 0;
    bool quiet = false;
    bool track = false;
    float capture = kDefaultCaptureHalfRangeHz;
    bool text = false;
    bool json = false;
    bool stack = false;
    StackOptions stackOptions;
    std::string stackPlotPath;
    unsigned threads = DefaultAnalysisThreads();
    std::vector<std::string> inputs;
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
        speed = ParseSpeed(value);
      } else if (walk.Take("--tune", "", &value)) {
        tune = ParseFrequency("--tune", value);
      } else if (walk.Take("--column", "", &value)) {
        columnText = value;
        // A placeholder that marks the option as given. The text is kept and parsed after the
        // loop, once the speed is known.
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
      } else if (walk.Take("--track", "", nullptr)) {
        track = true;
      } else if (walk.Take("--capture", "", &value)) {
        capture = static_cast<float>(ParseNumber("--capture", value, kMinCaptureHalfRangeHz, kMaxCaptureHalfRangeHz));
      } else if (walk.Take("--text", "", nullptr)) {
        text = true;
      } else if (walk.Take("--json", "", nullptr)) {
        json = true;
      } else if (walk.Take("--stack", "", nullptr)) {
        stack = true;
      } else if (walk.Take("--period", "", &value)) {
        stackOptions.periodSeconds = ParseNumber("--period", value, 5.0, 3600.0);
      } else if (walk.Take("--stack-text", "", &value)) {
        stackOptions.expectedText = DecodeUtf8(value);
        // Refuses an empty text as well as one of spaces only. An empty expectedText means "not
        // given" in the checks further down, so letting one through would ignore the option
        // silently.
        if (stackOptions.expectedText.find_first_not_of(U' ') == std::u32string::npos) {
          throw UsageError("--stack-text: no character to look for");
        }
      } else if (walk.Take("--stack-plot", "", &value)) {
        stackPlotPath = value;
      } else if (walk.Take("--ppm", "", &value)) {
        stackOptions.clockPpm = ParseNumber("--ppm", value, -kMaxSenderClockPpm, kMaxSenderClockPpm);
      } else if (std::optional<std::string> word = walk.TakePlain()) {
        inputs.push_back(*word);
      }
    }
    if (inputs.empty()) throw UsageError("no input file given");
    if (stack && !text) throw UsageError("--stack reads the text: give --text too");
    // Each stack option is recognised by having left its unset value. A given period is at least
    // 5, so being above 0 is enough; a clock error of 0 is a valid choice, so NaN is what marks
    // that one as unset.
    if (!stack && (!stackPlotPath.empty() || stackOptions.periodSeconds > 0.0 || !stackOptions.expectedText.empty() ||
                   !std::isnan(stackOptions.clockPpm))) {
      throw UsageError("--period, --stack-text, --ppm and --stack-plot go with --stack");
    }
    // Both names are shown because a second input is often a stray word, such as the value of an
    // option that was left out.
    if (!stack && inputs.size() > 1) {
      throw UsageError("more than one input file ('" + inputs[0] + "', '" + inputs[1] +
                       "'): only --stack takes several");
    }
    if (stack && (!waterfallPath.empty() || !plotPath.empty())) {
      throw UsageError("--stack prints the stacked text only: no --waterfall or --plot");
    }
    // front() needs at least one element, which the check for an empty list above ensures.
    const std::string& input = inputs.front();
    if (waterfallPath.empty() && plotPath.empty() && !text) {
      throw UsageError("nothing to write: give --waterfall W.png, --plot P.png and/or --text");
    }
    if (json && !text) throw UsageError("--json is the form of --text: give both");
    // Only the tracking receiver reads.
    if (text) track = true;
    if (tune && column) throw UsageError("give either --tune or --column, not both");

    // The column range depends on the speed, which may come after --column.
    const int width = TraitsOf(speed).waterfallWidth;
    // Columns count from 0, so the last valid one is the width less one.
    if (column) column = ParseInt("--column", columnText, 0, width - 1);
    // A column comes first, then --tune, then the default; the check above has ruled out having
    // the first two together.
    const float frequency = column ? ClickFrequency(speed, *column) : tune.value_or(kDefaultTuneFrequency);

    ReceiveSettings settings;
    settings.speed = speed;
    settings.tuning = Tuning::For(speed, frequency);
    settings.plotGain = PlotGainFor(sensitivity);
    settings.plotThreshold = static_cast<float>(threshold);
    settings.receiver = track ? ReceiverKind::Tracking : ReceiverKind::PeakScan;
    settings.captureHalfRangeHz = capture;

    // One object serves every input. It is passed on with std::ref, because a copy would keep its
    // own time and its own note of whether anything was shown.
    ProgressReport progress(err, progressIsTty, quiet);
    if (stack) {
      std::vector<GlyphScores> stretches;
      std::vector<std::vector<HeardDot>> dots;
      dots.reserve(inputs.size());
      for (size_t i = 0; i < inputs.size(); ++i) {
        // Each recording gets a new decoder, so no receiver state carries over from one file to
        // the next. No waterfall is painted, since --stack does not write one.
        HellDecoder decoder(settings, ExpectedSlots(inputs[i]), HellDecoder::WaterfallPicture::Left,
                            HellDecoder::Text::Read);
        decoder.KeepGlyphScores();
        // An entry is added for every input, even when no dots are kept, so that the index in
        // `dots` stays equal to the index in `inputs`.
        dots.emplace_back();
        if (!stackPlotPath.empty()) decoder.KeepDots(dots.back());
        DecodeFile(inputs[i], decoder, std::ref(progress), threads);
        if (decoder.Slots() == 0) throw ToolError(inputs[i] + ": nothing to read (no sound was read)");
        decoder.Finish();
        for (GlyphScores s : decoder.Chain().KeptGlyphScores()) {
          // The input's index becomes the timeline number. StackedStrip looks up the dots by it
          // and PrintStackedText the file name, so a repeat found in the second recording has
          // timeline 1 and is printed with inputs[1].
          s.timeline = static_cast<uint32_t>(i);
          stretches.push_back(std::move(s));
        }
      }
      const StackedText stacked = StackRepeats(stretches, stackOptions);
      if (!stackPlotPath.empty()) {
        // The third argument is the spacing of the dots in samples: one dot for each analysis
        // frame at this speed.
        const Picture strip = StackedStrip(dots, stacked, SlotAnalyser::RawPerFrame(speed));
        // A width of 0 is how StackedStrip says that there was nothing to average. Caught here,
        // the message gives the cause; WritePng would only say that the picture is empty.
        if (strip.width == 0) throw ToolError("no repeat was stacked: no picture to write to " + stackPlotPath);
        WritePng(stackPlotPath, strip);
      }
      PrintStackedText(out, stacked, inputs, json);
      // Flushed before the test, so that a failure to write text still held in the buffer shows up
      // in the stream's state and not after the command has returned 0.
      out.flush();
      if (!out) throw ToolError("cannot write the text to standard output");
      return 0;
    }
    // The waterfall is painted and the text read only when asked for.
    HellDecoder decoder(
        settings, ExpectedSlots(input),
        waterfallPath.empty() ? HellDecoder::WaterfallPicture::Left : HellDecoder::WaterfallPicture::Painted,
        text ? HellDecoder::Text::Read : HellDecoder::Text::Left);
    DecodeFile(input, decoder, std::ref(progress), threads);
    // A recording without samples gives no picture; the fault is the input's.
    if (decoder.Slots() == 0) throw ToolError(input + ": nothing to draw (no sound was read)");
    decoder.Finish();
    // The pictures are written before the text, so if one of them fails, no text is printed.
    if (!waterfallPath.empty()) WritePng(waterfallPath, decoder.Waterfall());
    if (!plotPath.empty()) WritePng(plotPath, decoder.Plot());
    if (text) {
      if (json) {
        PrintReadTextJson(out, decoder.TextLines());
      } else {
        PrintReadText(out, decoder.TextLines());
      }
      out.flush();
      if (!out) throw ToolError("cannot write the text to standard output");
    }
    return 0;
  });
}

// Fills the channel settings from the options, reads the whole input, passes it through the
// simulator and writes the result.
int RunSimulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Guarded("simulate", err, [&]() {
    ChannelSettings settings;
    std::vector<std::string> files;
    ArgWalker walk(args);
    // The second path comes into being with the first --path2 option, and later ones change that
    // same path. One option is enough to switch it on: "--path2-gain -6" alone adds a path with
    // its other values at their defaults.
    auto path2 = [&settings]() -> ChannelPath& {
      if (!settings.path2) settings.path2 = ChannelPath{};
      return *settings.path2;
    };
    while (!walk.Done()) {
      std::string value;
      if (walk.Take("--help", "-h", nullptr)) {
        out << kSimulateHelp;
        return 0;
      } else if (walk.Take("--snr", "", &value)) {
        settings.snrDb = ParseNumber("--snr", value, -60.0, 60.0);
      } else if (walk.Take("--noise", "", &value)) {
        settings.noiseDbfs = ParseNumber("--noise", value, -120.0, 0.0);
      } else if (walk.Take("--offset", "", &value)) {
        settings.path1.offsetHz = ParseNumber("--offset", value, -5000.0, 5000.0);
      } else if (walk.Take("--drift", "", &value)) {
        settings.path1.driftHzPerSecond = ParseNumber("--drift", value, -100.0, 100.0);
      } else if (walk.Take("--sweep-limit", "", &value)) {
        settings.sweepLimitHz = ParseNumber("--sweep-limit", value, 0.0, 5000.0);
      } else if (walk.Take("--pass", "", &value)) {
        const auto [swing, rate] = ParsePair("--pass", value, 0.001, 5000.0, -1000.0, 1000.0);
        // ParsePair treats the second number as optional, but a pass needs its rate, so a missing
        // one is refused here.
        if (!rate) throw UsageError("--pass needs SWING:RATE, for example --pass 150:7.5");
        settings.path1.passSwingHz = swing;
        settings.path1.passRateHzPerSecond = *rate;
      } else if (walk.Take("--crossing", "", &value)) {
        settings.path1.passCrossingSeconds = ParseNumber("--crossing", value, 0.0, 36000.0);
      } else if (walk.Take("--reflection", "", &value)) {
        const auto [length, centre] = ParsePair("--reflection", value, 0.1, 36000.0, 0.0, 36000.0);
        settings.reflectionSeconds = length;
        // Handed on as an optional: an empty one leaves the centre unset, which the help describes
        // as the middle of the recording.
        settings.reflectionCentreSeconds = centre;
      } else if (walk.Take("--fade", "", &value)) {
        const auto [period, floor] = ParsePair("--fade", value, 0.1, 36000.0, -120.0, 0.0);
        settings.fadePeriodSeconds = period;
        // Without a floor, the current setting stays. That is the default the first time, but
        // after "--fade 20:-10" a later "--fade 30" keeps the -10. The depth of --flutter works
        // the same way.
        settings.fadeFloorDb = floor.value_or(settings.fadeFloorDb);
      } else if (walk.Take("--flutter", "", &value)) {
        const auto [hz, depth] = ParsePair("--flutter", value, 0.001, 1000.0, 0.0, 1.0);
        settings.flutterHz = hz;
        settings.flutterDepth = depth.value_or(settings.flutterDepth);
      } else if (walk.Take("--path2-offset", "", &value)) {
        path2().offsetHz = ParseNumber("--path2-offset", value, -5000.0, 5000.0);
      } else if (walk.Take("--path2-drift", "", &value)) {
        path2().driftHzPerSecond = ParseNumber("--path2-drift", value, -100.0, 100.0);
      } else if (walk.Take("--path2-gain", "", &value)) {
        path2().gainDb = ParseNumber("--path2-gain", value, -120.0, 40.0);
      } else if (walk.Take("--ppm", "", &value)) {
        settings.senderClockPpm = ParseNumber("--ppm", value, -kMaxSenderClockPpm, kMaxSenderClockPpm);
      } else if (walk.Take("--seed", "", &value)) {
        // The seed is read as a double, and the upper limit is 2 to the power 53, up to which a
        // double holds every whole number exactly. A fraction is cut off: 1.9 gives seed 1.
        settings.seed = static_cast<uint64_t>(ParseNumber("--seed", value, 0.0, 9007199254740992.0));
      } else if (std::optional<std::string> word = walk.TakePlain()) {
        files.push_back(*word);
      }
    }
    // The order decides the roles: the first file is read and the second written.
    if (files.size() != 2) throw UsageError("give one input and one output file");

    AudioReader reader(files[0]);
    // The recording is gathered whole, as SimulateChannel takes all the samples in one call.
    std::vector<int16_t> samples;
    std::vector<int16_t> chunk(65536);
    // A count of 0 ends the loop, and so does a chunk that is not full. A recording of 70000
    // samples comes as 65536 and then 4464, and Read is not called a third time.
    while (const size_t n = reader.Read(chunk)) {
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
      if (n < chunk.size()) break;
    }
    const std::vector<int16_t> result = SimulateChannel(samples, settings);
    // Made only after the input has been read and processed, so a failure in either step comes
    // before the output file is touched.
    WavWriter wav(files[1], static_cast<int>(kSampleRate));
    wav.Write(result);
    wav.Close();
    return 0;
  });
}

// Takes the words after the program's own name, so args[0] is the command. The streams are passed
// in, and nothing here names standard input or output directly.
int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
            bool progressIsTty) {
  // With no command the help goes to the error stream with status 2, as bad usage. Help that was
  // asked for, further down, goes to `out` with status 0.
  if (args.empty()) {
    err << kMainHelp;
    return 2;
  }
  // A named local, because the command's ArgWalker keeps a reference to it until the command
  // returns.
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "encode") return RunEncode(rest, in, out, err);
  if (args[0] == "decode") return RunDecode(rest, out, err, progressIsTty);
  if (args[0] == "simulate") return RunSimulate(rest, out, err);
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
