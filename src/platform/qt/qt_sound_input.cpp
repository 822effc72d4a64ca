// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_sound_input.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/qt/audio_thread.h"
#include "platform/qt/sound_stream_support.h"

namespace qvr {

// The write end that Qt's source pushes recorded bytes into (Qt's pull mode:
// we own the device, so no Qt-owned QIODevice can vanish under us). Lives on
// the audio thread.
class CaptureStream final : public QIODevice {
 public:
  // The first callback returns true whatever is held, because the source delivers bytes even while
  // no buffer is queued.
  explicit CaptureStream(SoundBufferListener& listener)
      : listener_(listener), watch_([] { return true; }, [this] { Lose(); }) {}

  ~CaptureStream() override { End(); }

  bool Begin(uint32_t sampleRate) {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat format = MonoInt16Format(sampleRate);
    if (device.isNull() || !device.isFormatSupported(format)) return false;
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    source_ = std::make_unique<QAudioSource>(device, format);
    source_->start(this);
    if (source_->state() == QAudio::StoppedState || source_->error() != QAudio::NoError) {
      End();
      return false;
    }
    // Connected only after the start succeeded, so a failed start is reported by the return value
    // and not through Lose().
    QObject::connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
      if (source_ && state == QAudio::StoppedState && IsDeviceLossError(source_->error())) Lose();
    });
    watch_.Start();
    return true;
  }

  void End() {
    watch_.Stop();
    if (source_) {
      // Disconnected before stop(), so that closing on purpose cannot reach Lose(). The source
      // goes before the device it writes into is closed.
      QObject::disconnect(source_.get(), nullptr, this, nullptr);
      source_->stop();
      source_.reset();
    }
    if (isOpen()) close();
  }

  // A number that is already held keeps its first place and span; the second call is ignored.
  // After a loss nothing is queued and no BufferDone follows.
  void Add(int number, std::span<int16_t> samples) {
    if (lost_) return;
    const bool held = std::any_of(held_.begin(), held_.end(),
                                  [number](const Held& h) { return h.number == number; });
    if (!held) held_.push_back({number, samples});
  }

  void SetRecording(bool on) {
    recording_ = on && !lost_;
    if (!on) filled_ = 0;
  }

  // The numbers are copied and the queue emptied before the first call, because a listener may add
  // buffers from BufferDone: those join a fresh queue and are not handed back here. Recording is
  // off afterwards until SetRecording(true).
  void HandBackAll() {
    recording_ = false;
    filled_ = 0;
    std::vector<int> numbers;
    for (const Held& h : held_) numbers.push_back(h.number);
    held_.clear();
    for (int n : numbers) listener_.BufferDone(n);
  }

 protected:
  qint64 readData(char*, qint64) override { return -1; }

  qint64 writeData(const char* data, qint64 length) override {
    // Counts dropped bytes too, so a stopped recording does not look like a stalled stream.
    if (length > 0) watch_.Progress();
    qint64 at = 0;
    // A sample may be split between two calls. With 5 bytes and then 3, the first call stores two
    // samples and keeps the fifth byte; the second joins it to its own first byte, then stores one
    // more sample.
    if (hasOddByte_ && length > 0) {
      const char pair[2] = {oddByte_, data[0]};
      int16_t sample;
      std::memcpy(&sample, pair, sizeof sample);
      Store({&sample, 1});
      hasOddByte_ = false;
      at = 1;
    }
    while (length - at >= 2) {
      // Copied through a local array because the incoming bytes need not be aligned for int16_t.
      // 1200 samples go as 512, 512 and 176.
      int16_t chunk[512];
      const qint64 count = std::min<qint64>(std::size(chunk), (length - at) / 2);
      std::memcpy(chunk, data + at, static_cast<size_t>(count) * sizeof(int16_t));
      Store({chunk, static_cast<size_t>(count)});
      at += count * 2;
    }
    if (at < length) {
      oddByte_ = data[at];
      hasOddByte_ = true;
    }
    // Everything is taken, kept or dropped: a short count would make Qt
    // report an underrun and hold the rest back.
    return length;
  }

 private:
  struct Held {
    int number;
    std::span<int16_t> samples;
  };

  // Spreads samples over as many buffers as they fill: with 4000 of 4096 already in the front
  // buffer, 300 more finish it with 96 and put 204 into the next. The conditions are tested again
  // each round, since BufferDone may have changed the queue or stopped recording.
  void Store(std::span<const int16_t> samples) {
    while (!samples.empty() && recording_ && !held_.empty()) {
      Held& front = held_.front();
      const size_t n = std::min(samples.size(), front.samples.size() - filled_);
      std::copy_n(samples.begin(), n, front.samples.begin() + static_cast<std::ptrdiff_t>(filled_));
      filled_ += n;
      samples = samples.subspan(n);
      if (filled_ == front.samples.size()) {
        // The number is saved because pop_front() ends the life of front. The queue and filled_
        // are settled before the listener is called.
        const int number = front.number;
        held_.pop_front();
        filled_ = 0;
        listener_.BufferDone(number);
      }
    }
  }

  void Lose() {
    if (lost_) return;
    // Set before the listener is called: buffers added from BufferDone are then refused, and a
    // second report from the watch or the source does nothing.
    lost_ = true;
    watch_.Stop();
    HandBackAll();
    listener_.DeviceLost();
    // A dead stream keeps Qt polling and warning until it is stopped.
    if (source_ && source_->state() != QAudio::StoppedState) source_->stop();
  }

  SoundBufferListener& listener_;
  StallWatch watch_;
  std::unique_ptr<QAudioSource> source_;
  std::deque<Held> held_;
  size_t filled_ = 0;  // samples already in held_.front()
  bool recording_ = false;
  bool lost_ = false;
  bool hasOddByte_ = false;
  char oddByte_ = 0;
};

QtSoundInput::QtSoundInput(AudioThread& thread) : thread_(thread) {}

QtSoundInput::~QtSoundInput() { Close(); }

bool QtSoundInput::Open(uint32_t sampleRate, SoundBufferListener& listener) {
  bool opened = false;
  // Run() returns only when the lambda has finished, so capturing locals by reference works. The
  // stream is stored only once it has begun; a failed one is destroyed here.
  thread_.Run([&] {
    if (stream_) return;
    auto stream = std::make_unique<CaptureStream>(listener);
    if (!stream->Begin(sampleRate)) return;
    stream_ = std::move(stream);
    open_ = true;
    opened = true;
  });
  return opened;
}

void QtSoundInput::AddBuffer(int bufferNumber, std::span<int16_t> samples) {
  // An empty buffer would count as full at once and come back without any sound.
  if (!open_ || samples.empty()) return;
  thread_.Run([&] {
    // Looked at again on the audio thread, as Close() may have run since open_ was read.
    if (stream_) stream_->Add(bufferNumber, samples);
  });
}

void QtSoundInput::Start() {
  if (!open_) return;
  thread_.Run([&] {
    if (stream_) stream_->SetRecording(true);
  });
}

void QtSoundInput::Stop() {
  if (!open_) return;
  thread_.Run([&] {
    if (stream_) stream_->SetRecording(false);
  });
}

void QtSoundInput::Reset() {
  if (!open_) return;
  thread_.Run([&] {
    // The source keeps running; only the buffers go back, partly filled ones included.
    if (stream_) stream_->HandBackAll();
  });
}

void QtSoundInput::Close() {
  if (!open_) return;
  thread_.Run([&] {
    if (!stream_) return;
    // The source is stopped first so that no more samples reach the buffers being handed back. The
    // listener gets BufferDone for each but no DeviceLost().
    stream_->End();
    stream_->HandBackAll();
    stream_.reset();
    open_ = false;
  });
}

bool QtSoundInput::IsOpen() const { return open_; }

}  // namespace qvr
