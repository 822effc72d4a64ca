// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the event loop alone: a bare Qt program with the window's
// receive-side timers (2 ms and 10 ms, both precise, each doing nothing) and
// a 100 ms one. It prints its own CPU share and context switches per second
// after N seconds (default 30), the floor under the program's receive figures.
//
//   g++ -O2 -fPIC -std=c++20 scripts/perf/timer_floor.cpp $(pkg-config --cflags --libs Qt6Core) -o /tmp/timer_floor
//   /tmp/timer_floor 30
#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  int ticks = 0;
  auto make = [&](int ms) {
    auto* t = new QTimer(&app);
    t->setTimerType(Qt::PreciseTimer);
    t->setInterval(ms);
    QObject::connect(t, &QTimer::timeout, [&ticks] { ++ticks; });
    t->start();
  };
  make(2);
  make(10);
  make(100);
  rusage r0{};
  getrusage(RUSAGE_SELF, &r0);
  const auto t0 = std::chrono::steady_clock::now();
  QTimer::singleShot(seconds * 1000, [&] {
    rusage r1{};
    getrusage(RUSAGE_SELF, &r1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cs = static_cast<double>(r1.ru_nvcsw + r1.ru_nivcsw - r0.ru_nvcsw - r0.ru_nivcsw);
    std::printf("cpu %.2f %% of a core, %.0f context switches/s, %.0f ticks/s\n",
                100.0 * (CpuSeconds(r1) - CpuSeconds(r0)) / wall, cs / wall, ticks / wall);
    app.quit();
  });
  return app.exec();
}
