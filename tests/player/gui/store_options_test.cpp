// Vistor's store of the play parameters into the user's diagram file: the "Player" element the
// reader takes is written back in place, in the file's own encoding, whatever the file holds around
// it; every other byte stays as read, and a file where it cannot go safely is left and named.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include "diagram/binding.h"
#include "player/gui/player_fixture.h"
#include "support/test_environment.h"

namespace {

class PlayerStoreOptions : public PlayerFixture {
 protected:
  PlayerStoreOptions() : PlayerFixture("player_store") {}
  void MakeScheme(const QString& path) override { write(path, shipped()); }

  static QByteArray shipped() {
    return QByteArray::fromStdString(
        testenv::ReadFile(testenv::SourceDir() + "/examples/Vistor/pathway.xml"));
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  static QByteArray read(const QString& path) {
    return QByteArray::fromStdString(testenv::ReadFile(path.toStdString()));
  }
  void openScheme(const QString& path) {
    dialogs.fileAnswers.push_back(path.toStdString());
    QTest::mouseClick(player->findChild<QPushButton*>("BitBtn4"), Qt::LeftButton);
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& m : dialogs.messages) texts.push_back(m.request.text);
    return texts;
  }
};

// A variant of the shipped diagram: the bytes before the element the reader takes, that element,
// and the bytes after it.
struct Variant {
  const char* name;
  QByteArray before, element, after;
};

std::vector<Variant> Variants(const QByteArray& file) {
  const qsizetype at = file.indexOf("<Player>"), end = file.indexOf("</Player>") + 9;
  const QByteArray head = file.left(at), player = file.mid(at, end - at), tail = file.mid(end);
  const auto declared = [&](const char* encoding, const QByteArray& caption) {
    QByteArray h = head;
    h.replace("<?xml version=\"1.0\"?>", QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>");
    h.replace("<Caption>Branched pathway</Caption>", "<Caption>" + caption + "</Caption>");
    return h;
  };
  // Inserted after the diagram's caption, before the element.
  const auto beforePlayer = [&](const QByteArray& inserted) {
    QByteArray h = head;
    h.replace("<Caption>Branched pathway</Caption>", "<Caption>Branched pathway</Caption>" + inserted);
    return h;
  };
  const auto crlf = [](QByteArray b) { return b.replace("><", ">\r\n<"); };
  const QByteArray second = "<Player><Vmax>7</Vmax><PBtext>second</PBtext></Player>";
  const qsizetype rootEnd = tail.lastIndexOf("</GLShema>");
  return {
      {"UTF-8 text", declared("UTF-8", "Verzweigter Weg \xC3\xA4 \xE2\x88\x86"), player, tail},
      {"ISO-8859-1",
       declared("ISO-8859-1",
                "Voie ramifi\xE9"
                "e"),
       player, tail},
      {"windows-1251", declared("windows-1251", "\xCF\xF3\xF2\xFC"), player, tail},
      {"comment holding <Player>", beforePlayer("<!-- <Player> kept here -->"), player, tail},
      {"comment holding </Player>", head, "<Player><!-- </Player> kept here -->" + player.mid(8), tail},
      {"CDATA holding <Player>", declared("UTF-8", "<![CDATA[<Player> pathway]]>"), player, tail},
      {"CDATA holding </Player>", head, "<Player><Note><![CDATA[</Player>]]></Note>" + player.mid(8), tail},
      {"instruction holding <Player>", beforePlayer("<?note <Player> ?>"), player, tail},
      {"Player deeper first", beforePlayer("<Notes><Player><Vmax>9</Vmax></Player></Notes>"), player, tail},
      {"CRLF", crlf(head) + "\r\n", crlf(player), "\r\n" + crlf(tail)},
      {"two Player elements", head, player, second + tail},
      {"no Player element", head + tail.left(rootEnd), "", tail.mid(rootEnd)},
      {"<Player/>", head, "<Player/>", tail},
      {"attributes", head, "<Player note='a > b' lang=\"x\">" + player.mid(8), tail},
  };
}

// Each variant opened in Vistor and stored (by opening the next one, the last by closing the
// window): every file is well-formed, every byte outside the element stays as read, and the
// parameters read back as stored, characters the encoding lacks as character references.
TEST_F(PlayerStoreOptions, EveryVariantIsWrittenBackInPlaceAndReadsBackAsStored) {
  const std::vector<Variant> variants = Variants(shipped());
  const QString typed = QString::fromUtf8("Zeit \xC3\xA9 \xE2\x88\x86");
  std::vector<QString> paths;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const Variant& v = variants[i];
    paths.push_back(dir + QStringLiteral("/variant%1.xml").arg(i));
    write(paths.back(), v.before + v.element + v.after);
    openScheme(paths.back());
    ASSERT_EQ(player->SchemeFileName, paths.back()) << v.name;
    edit(7)->setText("2.5");
    edit(10)->setText("12");
    edit(18)->setText(typed);
  }
  closeWindow();
  // (A Player element without values tells so at its open.)
  for (const std::string& m : messages()) EXPECT_EQ(m.find("not stored"), std::string::npos) << m;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const Variant& v = variants[i];
    SCOPED_TRACE(v.name);
    const QByteArray after = read(paths[i]);
    QXmlStreamReader reader(after);
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(after.startsWith(v.before));
    EXPECT_TRUE(after.endsWith(v.after));
    EXPECT_GT(after.size(), v.before.size() + v.after.size());
    IxmlGLShema stored;
    EXPECT_NO_THROW(stored = LoadGLShemaFromBytes(after));
    if (!stored) {
      ADD_FAILURE() << "does not read back";
      continue;
    }
    EXPECT_FLOAT_EQ(stored.Get_Player().Get_Vmax(), 2.5f);
    EXPECT_EQ(stored.Get_Player().Get_Tmax(), 12u);
    EXPECT_EQ(stored.Get_Player().Get_PBtext(), typed);
  }
}

// A file whose encoding the element cannot be placed in by its markup is left as it was, and the
// message names the file.
TEST_F(PlayerStoreOptions, AFileInUtf16IsLeftAsItWasAndNamed) {
  const QString path = dir + "/wide.xml";
  QByteArray wide = "\xFF\xFE";
  const QString text = QString::fromUtf8(shipped()).replace("<?xml version=\"1.0\"?>",
                                                            "<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
  wide += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  write(path, wide);
  openScheme(path);
  ASSERT_EQ(player->SchemeFileName, path);
  edit(7)->setText("2.5");
  closeWindow();
  EXPECT_EQ(read(path), wide);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("wide.xml"), std::string::npos) << messages()[0];
  EXPECT_NE(messages()[0].find("left as it was"), std::string::npos) << messages()[0];
}

}  // namespace
