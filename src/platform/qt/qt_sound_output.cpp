// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/qt/audio_thread.h"
#include "platform/qt/sound_stream_support.h"

namespace qvr {

namespace {
// What the sound server keeps queued ahead of the speaker: one 4096-sample
// buffer. Qt's default leaves it to the server, which asks for 2 s.
constexpr qsizetype kServerQueueBytes = 8192;
}  // namespace

// The read end that Qt's sink pulls samples from. Lives on the audio thread.
// A sink fed by pushing only whole buffers never starts in Qt 6.4; pulling
// lets the sink take exactly what the server asks for.
class PlaybackStream final : public QIODevice {
 public:
  explicit PlaybackStream(SoundBufferListener& listener)
      : listener_(listener), watch_([this] { return !held_.empty(); }, [this] { Lose(); }) {}

  ~PlaybackStream() override { End(); }

  bool Begin(uint32_t sampleRate) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = MonoInt16Format(sampleRate);
    if (device.isNull() || !device.isFormatSupported(format)) return false;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(kServerQueueBytes);
    if (!StartSink()) {
      End();
      return false;
    }
    watch_.Start();
    return true;
  }

  void End() {
    watch_.Stop();
    StopSink();
    sink_.reset();
    if (isOpen()) close();
  }

  void Queue(int number, std::span<const int16_t> samples) {
    if (lost_) return;
    held_.push_back({number, samples});
    queuedBytes_ += static_cast<qint64>(samples.size_bytes());
    emit readyRead();  // wakes a sink that went idle on an empty queue
  }

  // Drops what the server still holds and hands every buffer back.
  void Reset() {
    if (lost_) return;
    StopSink();
    HandBackAll();
    if (!StartSink()) Lose();
  }

  void HandBackAll() {
    std::vector<int> numbers;
    for (const Held& h : held_) numbers.push_back(h.number);
    held_.clear();
    taken_ = 0;
    queuedBytes_ = 0;
    for (int n : numbers) listener_.BufferDone(n);
  }

  bool isSequential() const override { return true; }
  // Also asked from the sound server's thread when the stream runs dry.
  qint64 bytesAvailable() const override { return queuedBytes_; }

 protected:
  qint64 readData(char* data, qint64 maxLength) override {
    qint64 given = 0;
    while (!held_.empty() && maxLength - given >= 2) {
      Held& front = held_.front();
      const size_t n = std::min(front.samples.size() - taken_, static_cast<size_t>((maxLength - given) / 2));
      std::memcpy(data + given, front.samples.data() + taken_, n * sizeof(int16_t));
      taken_ += n;
      given += static_cast<qint64>(n * sizeof(int16_t));
      if (taken_ == front.samples.size()) {
        const int number = front.number;
        held_.pop_front();
        taken_ = 0;
        listener_.BufferDone(number);
      }
    }
    queuedBytes_ -= given;
    if (given > 0) watch_.Progress();
    return given;
  }

  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  struct Held {
    int number;
    std::span<const int16_t> samples;
  };

  bool StartSink() {
    sink_->start(this);
    if (sink_->state() == QAudio::StoppedState || sink_->error() != QAudio::NoError) return false;
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
      if (sink_ && state == QAudio::StoppedState && IsDeviceLossError(sink_->error())) Lose();
    });
    return true;
  }

  void StopSink() {
    if (!sink_) return;
    QObject::disconnect(sink_.get(), nullptr, this, nullptr);
    sink_->stop();
  }

  void Lose() {
    if (lost_) return;
    lost_ = true;
    watch_.Stop();
    HandBackAll();
    listener_.DeviceLost();
    StopSink();  // a dead stream keeps Qt polling until it is stopped
  }

  SoundBufferListener& listener_;
  StallWatch watch_;
  std::unique_ptr<QAudioSink> sink_;
  std::deque<Held> held_;
  size_t taken_ = 0;  // samples of held_.front() already given to the sink
  std::atomic<qint64> queuedBytes_{0};
  bool lost_ = false;
};

QtSoundOutput::QtSoundOutput(AudioThread& thread) : thread_(thread) {}

QtSoundOutput::~QtSoundOutput() { Close(); }

bool QtSoundOutput::Open(uint32_t sampleRate, SoundBufferListener& listener) {
  bool opened = false;
  thread_.Run([&] {
    if (stream_) return;
    auto stream = std::make_unique<PlaybackStream>(listener);
    if (!stream->Begin(sampleRate)) return;
    stream_ = std::move(stream);
    open_ = true;
    opened = true;
  });
  return opened;
}

void QtSoundOutput::Write(int bufferNumber, std::span<const int16_t> samples) {
  if (!open_ || samples.empty()) return;
  thread_.Run([&] {
    if (stream_) stream_->Queue(bufferNumber, samples);
  });
}

void QtSoundOutput::Reset() {
  if (!open_) return;
  thread_.Run([&] {
    if (stream_) stream_->Reset();
  });
}

void QtSoundOutput::Close() {
  if (!open_) return;
  thread_.Run([&] {
    if (!stream_) return;
    stream_->End();
    stream_->HandBackAll();
    stream_.reset();
    open_ = false;
  });
}

bool QtSoundOutput::IsOpen() const { return open_; }

}  // namespace qvr
