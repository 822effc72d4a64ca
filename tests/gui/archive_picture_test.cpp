// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's day picture, appended line by line in place: what Qt and
// libpng read back after every line, and what is left after a crash.
#include <gtest/gtest.h>
#include <png.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <vector>

#include "app/archive_picture.h"
#include "station/receive_archive.h"

namespace qvr {
namespace {

using namespace std::chrono;

constexpr int kPlotWidth = 521;
constexpr int kRows = 56;
constexpr int kWidth = ArchivePicture::kMarginWidth + kPlotWidth;
constexpr UtcTime kMorning = sys_days{year{2026} / 12 / 16} + hours{7} + minutes{12} + seconds{30};
const char* const kFileName = "20261216-archive.png";

// A plot line: speckled greys with dark strokes, different for each seed.
struct Line {
  explicit Line(int seed) : utc(kMorning + minutes{3 * seed}), pixels(kPlotWidth * kRows) {
    uint32_t noise = 2463534242u + static_cast<uint32_t>(seed);
    for (size_t i = 0; i < pixels.size(); ++i) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const int x = static_cast<int>(i % kPlotWidth);
      const bool stroke = (x / 7 + seed) % 5 == 0 && (i / kPlotWidth) % 9 < 6;
      const auto level = static_cast<ColorRef>(stroke ? noise % 60 : 200 + noise % 56);
      pixels[i] = level | (level << 8) | (level << 16);
    }
  }
  ArchiveLine View() const { return {utc, {}, pixels, kPlotWidth, kRows, "a.wav", 0}; }

  UtcTime utc;
  std::vector<ColorRef> pixels;
};

// The picture as it was made before lines were appended in place: each
// line's time drawn in the margin, the whole picture encoded by Qt.
QImage WholeEncode(const std::vector<const Line*>& lines) {
  QImage picture(kWidth, kRows * static_cast<int>(lines.size()), QImage::Format_Grayscale8);
  for (size_t n = 0; n < lines.size(); ++n) {
    QImage margin(ArchivePicture::kMarginWidth, kRows, QImage::Format_RGB32);
    margin.fill(Qt::white);
    {
      QPainter painter(&margin);
      painter.setPen(Qt::black);
      painter.drawText(margin.rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(FormatUtcTimeOfDay(lines[n]->utc)));
    }
    const QImage marginGrey = margin.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < kRows; ++y) {
      uchar* row = picture.scanLine(static_cast<int>(n) * kRows + y);
      std::memcpy(row, marginGrey.constScanLine(y), ArchivePicture::kMarginWidth);
      for (int x = 0; x < kPlotWidth; ++x) {
        row[ArchivePicture::kMarginWidth + x] = static_cast<uchar>(lines[n]->pixels[y * kPlotWidth + x] & 0xFF);
      }
    }
  }
  QBuffer encoded;
  encoded.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&encoded, "PNG", 80));
  return QImage::fromData(encoded.data(), "PNG").convertToFormat(QImage::Format_Grayscale8);
}

std::vector<uchar> GreyRows(const QImage& image) {
  std::vector<uchar> rows;
  for (int y = 0; y < image.height(); ++y)
    rows.insert(rows.end(), image.constScanLine(y), image.constScanLine(y) + image.width());
  return rows;
}

// The file's pixels as Qt and as libpng read them; libpng may not even warn.
void ExpectPicture(const QString& path, const QImage& expected) {
  const QImage qt = QImage(path).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(qt.size(), expected.size()) << "Qt";
  EXPECT_TRUE(GreyRows(qt) == GreyRows(expected)) << "Qt";

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, QFile::encodeName(path).constData())) << image.message;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uchar> rows(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(image.warning_or_error, 0u) << image.message;
  ASSERT_EQ(QSize(static_cast<int>(image.width), static_cast<int>(image.height)), expected.size()) << "libpng";
  EXPECT_TRUE(rows == GreyRows(expected)) << "libpng";
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

class ArchivePictureAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(kFileName);
    for (int seed = 0; seed < 6; ++seed) lines.emplace_back(seed);
  }
  std::vector<const Line*> First(size_t n) const {
    std::vector<const Line*> first;
    for (size_t i = 0; i < n; ++i) first.push_back(&lines[i]);
    return first;
  }
  std::string Append(ArchivePicture& picture, const Line& line) {
    return picture.AppendLine(dir.path().toStdString(), line.View());
  }

  QTemporaryDir dir;
  QString path;
  std::vector<Line> lines;
};

TEST_F(ArchivePictureAppendTest, LinesAppendedOneByOneReadAsTheWholeEncodeAfterEachLine) {
  ArchivePicture picture;
  for (size_t n = 1; n <= 4; ++n) {
    ASSERT_EQ(Append(picture, lines[n - 1]), "");
    SCOPED_TRACE(n);
    ExpectPicture(path, WholeEncode(First(n)));
  }
  // The program started again: the picture is continued in place, keeping
  // the bytes of the lines before.
  const QByteArray before = Contents(path);
  ArchivePicture restarted;
  ASSERT_EQ(Append(restarted, lines[4]), "");
  ExpectPicture(path, WholeEncode(First(5)));
  EXPECT_EQ(Contents(path).mid(33, before.size() - 63), before.mid(33, before.size() - 63));

  // Removed during the day: the next line starts a new picture.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_EQ(Append(restarted, lines[5]), "");
  ExpectPicture(path, WholeEncode({&lines[5]}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kFileName});
}

TEST_F(ArchivePictureAppendTest, APictureOfTheDayFromBeforeIsContinued) {
  // As the program wrote it when it encoded the whole picture after each line.
  ASSERT_TRUE(WholeEncode(First(3)).save(path, "PNG", 80));
  ArchivePicture picture;
  ASSERT_EQ(Append(picture, lines[3]), "");
  ExpectPicture(path, WholeEncode(First(4)));
  ASSERT_EQ(Append(picture, lines[4]), "");
  ExpectPicture(path, WholeEncode(First(5)));
}

// A crash while line 3 was appended to lines 0..2 leaves the start of the
// bytes of the three-and-four-line pictures' append under the three-line
// header. Whatever was cut, the earlier lines are kept and the archive goes
// on; only the interrupted line is lost.
TEST_F(ArchivePictureAppendTest, ACrashInTheMiddleOfAnAppendLosesAtMostThatLine) {
  ArchivePicture writer;
  for (size_t n = 0; n < 3; ++n) ASSERT_EQ(Append(writer, lines[n]), "");
  const QByteArray three = Contents(path);
  ASSERT_EQ(Append(writer, lines[3]), "");
  const QByteArray four = Contents(path);
  const qsizetype appendAt = three.size() - 30;  // the closing of the three-line picture
  ASSERT_EQ(three.left(20), four.left(20));
  ASSERT_EQ(three.mid(33, appendAt - 33), four.mid(33, appendAt - 33));

  struct Case {
    const char* what;
    qsizetype cut;  // bytes of the four-line file on disk
  };
  for (const Case& c : {Case{"over the old closing", appendAt + 10}, Case{"in the new rows", appendAt + 40},
                        Case{"in the new closing", four.size() - 20}, Case{"before IEND", four.size() - 12},
                        Case{"all but the height", four.size()}}) {
    SCOPED_TRACE(c.what);
    QByteArray crashed = three.left(33) + four.mid(33, c.cut - 33);
    if (c.cut < three.size()) crashed += three.mid(c.cut);  // bytes not yet overwritten
    Write(path, crashed);
    ArchivePicture restarted;
    ASSERT_EQ(Append(restarted, lines[4]), "");
    ExpectPicture(path, WholeEncode({&lines[0], &lines[1], &lines[2], &lines[4]}));
    ASSERT_EQ(Append(restarted, lines[5]), "");
    ExpectPicture(path, WholeEncode({&lines[0], &lines[1], &lines[2], &lines[4], &lines[5]}));
  }
}

TEST_F(ArchivePictureAppendTest, WhatCannotBeContinuedOrWrittenIsSaidAndLeftAsItWas) {
  ArchivePicture writer;
  for (size_t n = 0; n < 3; ++n) ASSERT_EQ(Append(writer, lines[n]), "");
  const QByteArray three = Contents(path);
  const std::string cannotContinue = "the picture " + path.toStdString() + " cannot be continued";

  struct Case {
    const char* what;
    QByteArray contents;
  };
  QImage narrow(kWidth - 1, kRows, QImage::Format_Grayscale8);
  narrow.fill(255);
  QBuffer narrowPng;
  narrowPng.open(QIODevice::WriteOnly);
  ASSERT_TRUE(narrow.save(&narrowPng, "PNG"));
  for (const Case& c : {Case{"lines the header counts are damaged", three.left(three.size() / 2)},
                        Case{"another width", narrowPng.data()}, Case{"not a picture", QByteArray("GIF89a")}}) {
    SCOPED_TRACE(c.what);
    Write(path, c.contents);
    ArchivePicture picture;
    EXPECT_EQ(Append(picture, lines[3]), cannotContinue);
    EXPECT_EQ(Contents(path), c.contents);
  }

  // The folder is a file.
  Write(dir.filePath("taken"), "x");
  ArchivePicture picture;
  const Line& line = lines[0];
  EXPECT_EQ(picture.AppendLine(dir.filePath("taken").toStdString(), line.View()),
            "cannot write " + dir.filePath("taken").toStdString() + "/" + kFileName);
}

}  // namespace
}  // namespace qvr
