// Vistor's store of the play parameters into the user's diagram file: the "Player" element the
// reader takes is written back in place, in the file's own encoding, whatever the file holds around
// it; every other byte stays as read, and a file where it cannot go safely is left and named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include "diagram/binding.h"
#include "player/gui/player_fixture.h"
#include "support/save_targets.h"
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
  static struct stat statusOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    return info;
  }
  // The play parameters the tests type, and whether a file holds them.
  void typeParameters() {
    edit(7)->setText("2.5");
    edit(13)->setText("44");
  }
  static void expectStored(const QString& path) {
    const QByteArray bytes = read(path);
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    IxmlGLShema stored;
    ASSERT_NO_THROW(stored = LoadGLShemaFromBytes(bytes));
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored.Get_Player().Get_Vmax(), 2.5f);
    EXPECT_EQ(stored.Get_Player().Get_RC(), 44u);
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
  EXPECT_TRUE(messages().empty()) << messages()[0];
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

// A diagram without play parameters, or with an empty "Player", opens with a new diagram's values
// and no message, also after a diagram of other values; a value the element holds stays.
TEST_F(PlayerStoreOptions, ADiagramWithoutPlayParametersOpensWithTheDefaults) {
  const QByteArray file = shipped();
  const qsizetype at = file.indexOf("<Player>"), end = file.indexOf("</Player>") + 9;
  const auto with = [&](const QByteArray& element) { return file.left(at) + element + file.mid(end); };
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"none", with("")},
      {"<Player/>", with("<Player/>")},
      {"some", with("<Player><Vmax>3</Vmax><RC></RC><PBtext/></Player>")},
  };
  const QStringList defaults = {"1",  "0", "1", "0", "10", "15", "30", "50", "0.5", "Progress Bar",
                                "30", "10"};
  const int edits[] = {7, 8, 11, 12, 10, 14, 9, 13, 15, 18, 16, 17};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const QString other = dir + "/other.xml";
    write(other, with("<Player><Vmax>9</Vmax><Vmin>2</Vmin><Cmax>8</Cmax><Cmin>1</Cmin><Tmax>5</Tmax>"
                      "<csec>4</csec><HV>3</HV><RC>2</RC><E>0.25</E><PBtext>bar</PBtext><PBx>7</PBx>"
                      "<PBy>6</PBy></Player>"));
    openScheme(other);
    ASSERT_EQ(edit(7)->text(), "9");
    const QString path = dir + "/without.xml";
    write(path, bytes);
    openScheme(path);
    ASSERT_EQ(player->SchemeFileName, path);
    EXPECT_TRUE(messages().empty()) << messages()[0];
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(edit(edits[i])->text(), name == std::string("some") && i == 0 ? "3" : defaults[i])
          << edits[i];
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

// A diagram whose mode grants no write permission is not written, also when the player runs as root
// (who could): it keeps its bytes and its inode, and the message names it and says why.
TEST_F(PlayerStoreOptions, ADiagramWhoseModeGrantsNoWriteIsLeftAsItWasAndNamed) {
  for (const mode_t mode : {0444, 0500}) {
    SCOPED_TRACE(mode);
    dialogs.messages.clear();
    const QString path = dir + QStringLiteral("/protected%1.xml").arg(mode, 0, 8);
    write(path, shipped());
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0);
    const struct stat before = statusOf(path);
    openScheme(path);
    ASSERT_EQ(player->SchemeFileName, path);
    typeParameters();
    closeWindow();
    EXPECT_EQ(read(path), shipped());
    const struct stat after = statusOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(testenv::LeftTemporaryFiles(dir.toStdString()), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              QStringLiteral("The play parameters are not stored in \"%1\": its mode %2 grants no "
                             "write permission. The file is left as it was.")
                  .arg(path, QStringLiteral("0%1").arg(mode, 0, 8))
                  .toStdString());
    window = OpenDiagramEditor(window);
    ASSERT_TRUE(program.Player());
    player = program.Player();
  }
}

// A diagram opened through a symbolic link: the link stays as it was, and the file it names is
// stored, well-formed, with its mode and owner.
TEST_F(PlayerStoreOptions, ADiagramOpenedThroughALinkKeepsTheLinkAndItsFileIsStored) {
  ASSERT_TRUE(QDir(dir).mkdir("real"));
  const QString target = dir + "/real/pathway.xml", link = dir + "/link.xml";
  write(target, shipped());
  ASSERT_EQ(::chmod(target.toLocal8Bit().constData(), 0640), 0);
  // Root stores into a file of another owner.
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(target.toLocal8Bit().constData(), 65534, 65534), 0);
  ASSERT_EQ(::symlink("real/pathway.xml", link.toLocal8Bit().constData()), 0);
  const struct stat before = statusOf(target);
  openScheme(link);
  ASSERT_EQ(player->SchemeFileName, link);
  typeParameters();
  closeWindow();
  EXPECT_TRUE(messages().empty()) << messages()[0];
  EXPECT_TRUE(S_ISLNK(statusOf(link).st_mode));
  EXPECT_EQ(QFile::symLinkTarget(link), target);
  expectStored(target);
  const struct stat after = statusOf(target);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(testenv::LeftTemporaryFiles(dir.toStdString()), 0);
  EXPECT_EQ(testenv::LeftTemporaryFiles((dir + "/real").toStdString()), 0);
}

// A diagram of two hard links is written in place: both names hold the stored file.
TEST_F(PlayerStoreOptions, AHardLinkedDiagramIsStoredUnderBothNames) {
  const QString first = dir + "/first.xml", second = dir + "/second.xml";
  write(first, shipped());
  ASSERT_EQ(::link(first.toLocal8Bit().constData(), second.toLocal8Bit().constData()), 0);
  const struct stat before = statusOf(first);
  openScheme(second);
  typeParameters();
  closeWindow();
  EXPECT_TRUE(messages().empty()) << messages()[0];
  expectStored(first);
  EXPECT_EQ(read(first), read(second));
  EXPECT_NE(read(first), shipped());
  const struct stat after = statusOf(second);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
}

}  // namespace
