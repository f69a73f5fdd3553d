#pragma once
// Test helpers for AVI files: a RIFF walker that checks every chunk's size against its container
// and collects the headers, the frame chunks and the index; and the ffmpeg tools.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

namespace avifile {

inline uint32_t Le32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

struct AviLayout {
  uint32_t totalFrames = 0, width = 0, height = 0, scale = 0, rate = 0, length = 0, bits = 0;
  std::vector<size_t> frameChunks;  // positions of the "00db" chunks in "movi"
  size_t moviType = 0;
  std::vector<std::array<uint32_t, 3>> index;  // flags, offset, size
};

// Walks the chunks of [at, end), checking every size against its container.
inline void Walk(const std::string& b, size_t at, size_t end, AviLayout& out) {
  while (at < end) {
    ASSERT_LE(at + 8, end);
    const std::string id = b.substr(at, 4);
    const uint32_t size = Le32(b, at + 4);
    ASSERT_LE(at + 8 + size, end) << id;
    if (id == "LIST") {
      if (b.substr(at + 8, 4) == "movi") out.moviType = at + 8;
      Walk(b, at + 12, at + 8 + size, out);
    } else if (id == "avih") {
      EXPECT_EQ(size, 56u);
      out.totalFrames = Le32(b, at + 8 + 16);
      out.width = Le32(b, at + 8 + 32);
      out.height = Le32(b, at + 8 + 36);
    } else if (id == "strh") {
      EXPECT_EQ(b.substr(at + 8, 4), "vids");
      out.scale = Le32(b, at + 8 + 20);
      out.rate = Le32(b, at + 8 + 24);
      out.length = Le32(b, at + 8 + 32);
    } else if (id == "strf") {
      EXPECT_EQ(Le32(b, at + 8), 40u);
      out.bits = Le32(b, at + 8 + 14) & 0xFFFF;
    } else if (id == "00db") {
      out.frameChunks.push_back(at);
    } else if (id == "idx1") {
      for (size_t e = at + 8; e + 16 <= at + 8 + size; e += 16) {
        EXPECT_EQ(b.substr(e, 4), "00db");
        out.index.push_back({Le32(b, e + 4), Le32(b, e + 8), Le32(b, e + 12)});
      }
    }
    at += 8 + size + (size & 1);
  }
}

inline AviLayout WalkAvi(const std::string& b) {
  AviLayout layout;
  EXPECT_GE(b.size(), 12u);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(b.substr(8, 4), "AVI ");
  EXPECT_EQ(Le32(b, 4) + 8, b.size());
  Walk(b, 12, b.size(), layout);
  return layout;
}

// The path of an installed program, empty when there is none.
inline std::string Tool(const char* name) {
  return QStandardPaths::findExecutable(QString::fromLatin1(name)).toStdString();
}

inline std::string RunTool(const std::string& program, const QStringList& args) {
  QProcess p;
  p.start(QString::fromStdString(program), args);
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

}  // namespace avifile
