/*
 * Tests for TRegistryIni, a settings store addressed by a key, a section and a value name and kept
 * in the file named by TRegistryIni::FileName(). Most tests write through one object inside an
 * inner scope and then read through a second object, so what the first one kept is read back by a
 * new one. They cover defaults, the stored form of integers, booleans and reals, names that ignore
 * letter case, a value and a sub-key that share a name, and how the store treats a settings file
 * that is a pipe, a folder, a link to another kind of file, too large, read-only or another
 * user's. SetFileNotice installs a callback that several tests use to count the notices the user
 * would see, and every one of them sets it back to nullptr before its captures go out of scope.
 */
#include "platform/RegistryIni.h"

#include "NumberTextCases.h"
#include "PipeWatchdog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

TEST(RegistryIni, MissingValuesGiveTheirDefaults)
{
    // A Read call with nothing stored under the name returns the default it was given.
    TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    EXPECT_FALSE(reg.SectionExists(QStringLiteral("TaalInstelling")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("A"), QStringLiteral("A"), 42), 42);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("A"), QStringLiteral("A"), true));
    EXPECT_EQ(reg.ReadString(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("A"), QStringLiteral("A"), 1.5), 1.5);
}

TEST(RegistryIni, IntegersAndBooleansAreTextRealsAreEightBytes)
{
    {
        TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        ASSERT_TRUE(reg.WriteBool(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), true));
        ASSERT_TRUE(reg.WriteInteger(QStringLiteral("Schaal"), QStringLiteral("Schaal"), -17));
        ASSERT_TRUE(reg.WriteFloat(QStringLiteral("K"), QStringLiteral("Z"), 0.1));
    }
    TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    // ReadString shows the stored form: a boolean as "1", an integer as its decimal text, while a
    // real reads back through ReadBinary as 8 raw bytes.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), {}), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Schaal"), QStringLiteral("Schaal"), {}), QStringLiteral("-17"));
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("K"), QStringLiteral("Z")).size(), 8);
}

TEST(RegistryIni, RealsRoundTripBitForBit)
{
    // The values cover a fraction with no exact binary form, a denormal, the largest double and
    // -0.0.
    const double values[] = {0.1, -1.0 / 3.0, 1e-300, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), -0.0};
    for (double v : values) {
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            reg.WriteFloat(QStringLiteral("KeyboardAfmetingen"), QStringLiteral("ZoomFactorKeyBoard"), v);
        }
        TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        const double back = reg.ReadFloat(QStringLiteral("KeyboardAfmetingen"), QStringLiteral("ZoomFactorKeyBoard"), 7);
        // Bits are compared with memcmp, because EXPECT_EQ would call -0.0 and 0.0 equal; the
        // default 7 would show up here if the value were not read at all.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    }
}

TEST(RegistryIni, NamesIgnoreLetterCase)
{
    {
        TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        reg.WriteString(QStringLiteral("Bedrijfslogo"), QStringLiteral("LogoFileName"), QStringLiteral("a.png"));
    }
    // The store name itself is given in other letter case and still reaches the same data.
    TRegistryIni reg(QStringLiteral("calidrex.instel"));
    EXPECT_TRUE(reg.SectionExists(QStringLiteral("BedrijfsLogo")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("BedrijfsLogo"), QStringLiteral("LOGOFILENAME"), {}), QStringLiteral("a.png"));
    // Writing under another case replaces the one value.
    reg.WriteString(QStringLiteral("BEDRIJFSLOGO"), QStringLiteral("logofilename"), QStringLiteral("b.png"));
    // A single entry in the section shows that the write in other case replaced the value and did
    // not add a second one.
    EXPECT_EQ(reg.ReadSection(QStringLiteral("Bedrijfslogo")).size(), 1);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Bedrijfslogo"), QStringLiteral("LogoFileName"), {}), QStringLiteral("b.png"));
}

TEST(RegistryIni, ValueOfTheWrongKindReadsAsDefault)
{
    TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    reg.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("abc"));
    reg.WriteFloat(QStringLiteral("F"), QStringLiteral("V"), 2.5);
    // A text value read as a number, and a real read as an integer or as text, each give the
    // default: values are not converted between kinds.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("S"), QStringLiteral("V"), 9), 9);
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("S"), QStringLiteral("V"), 1.25), 1.25);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("F"), QStringLiteral("V"), 3), 3);
    EXPECT_EQ(reg.ReadString(QStringLiteral("F"), QStringLiteral("V"), QStringLiteral("d")), QStringLiteral("d"));
}

// Eight stored bytes that are no finite number read as the default.
TEST(RegistryIni, NonFiniteRealsReadAsDefault)
{
    // Little-endian bit patterns: quiet NaN, NaN with a payload, +inf, -inf.
    const std::uint64_t patterns[] = {0x7FF8000000000000u, 0x7FF0000000000001u, 0xFFF8000000000000u,
                                      0x7FF0000000000000u, 0xFFF0000000000000u};
    TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    for (const std::uint64_t bits : patterns) {
        QByteArray bytes(8, 0);
        for (int i = 0; i < 8; ++i)
            bytes[i] = char((bits >> (8 * i)) & 0xFF);
        ASSERT_TRUE(reg.WriteBinary(QStringLiteral("F"), QStringLiteral("V"), bytes));
        EXPECT_EQ(reg.ReadFloat(QStringLiteral("F"), QStringLiteral("V"), 2.25), 2.25) << std::hex << bits;
    }
    // The largest finite value is still a number.
    QByteArray largest(8, char(0xFF));
    // All bytes 0xFF with the top two set to EF 7F give the pattern 0x7FEFFFFFFFFFFFFF, which is
    // the largest finite double.
    largest[6] = char(0xEF);
    largest[7] = char(0x7F);
    ASSERT_TRUE(reg.WriteBinary(QStringLiteral("F"), QStringLiteral("V"), largest));
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("F"), QStringLiteral("V"), 2.25), std::numeric_limits<double>::max());
}

TEST(RegistryIni, KeyPathsNestPerLevel)
{
    TRegistryIni reg(QStringLiteral("/opt/calidrex/bin/CalidrexRead.INI"));
    reg.WriteString(QStringLiteral("MRUG"), QStringLiteral("0"), QStringLiteral("/jobs/a.Calidrex"));
    TRegistryIni other(QStringLiteral("/usr/calidrex/bin/CalidrexRead.INI"));
    // A store under another folder path sees nothing of this one's values.
    EXPECT_FALSE(other.SectionExists(QStringLiteral("MRUG")));
    // The same path written with backslashes reaches the same data as the slashed form.
    TRegistryIni same(QStringLiteral("\\opt\\calidrex\\bin\\CalidrexRead.INI"));
    EXPECT_EQ(same.ReadString(QStringLiteral("MRUG"), QStringLiteral("0"), {}), QStringLiteral("/jobs/a.Calidrex"));
}

// A settings file, or its lock file, that is a pipe would hold the first read
// or write for ever; a folder cannot be one either. The store then works
// without a file, at once: reads give their defaults, writes fail, and the
// name is left as it is.
TEST(RegistryIni, SettingsFileThatIsNoRegularFileIsNotUsed)
{
    const QString file = TRegistryIni::FileName();
    // The folder must exist so that a pipe or a folder can be made under the settings file's name.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    struct Case {
        const char* what;
        QString odd;     // the name that is no regular file
        bool pipe;       // a pipe, else a folder
        const char* why; // in the reason
    };
    const Case cases[] = {
        {"settings file a pipe", file, true, "pipe"},
        {"lock file a pipe", file + QStringLiteral(".lock"), true, "pipe"},
        {"settings file a folder", file, false, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a regular file that holds a value, so the store has something it
        // could read.
        QFile::remove(file);
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            ASSERT_TRUE(reg.WriteString(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("kept")));
        }
        // Only when the odd name is the settings file itself is the file removed to make room; for
        // the lock-file case the settings file stays.
        if (c.odd == file)
            QFile::remove(file);
        std::optional<PipeWatchdog> pipe;
        if (c.pipe)
            ASSERT_TRUE(pipe.emplace(c.odd).Made());
        else
            ASSERT_TRUE(QDir().mkdir(c.odd));
        // FileProblem is checked before any store is opened in this case, and its text must name
        // the kind of file found.
        EXPECT_TRUE(TRegistryIni::FileProblem().contains(QLatin1String(c.why))) << TRegistryIni::FileProblem().toStdString();
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            EXPECT_EQ(reg.ReadString(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("default")),
                      QStringLiteral("default"));
            // With the odd name in place the write answers false and the store reports Failed.
            EXPECT_FALSE(reg.WriteInteger(QStringLiteral("B"), QStringLiteral("B"), 1));
            EXPECT_TRUE(reg.Failed());
        }
        if (pipe) {
            // The watchdog must not have fired; otherwise the store was held on the pipe.
            EXPECT_FALSE(pipe->Fired()) << "the store waited on the pipe";
        }
        const QFileInfo after(c.odd);
        // The pipe or folder must still be there, not replaced by a regular file.
        EXPECT_TRUE(c.pipe ? !after.isFile() && !after.isDir() : after.isDir()) << "the name was replaced";
        pipe.reset();
        if (c.pipe)
            QFile::remove(c.odd);
        else
            QDir(c.odd).removeRecursively();
    }
    // With the odd names removed FileProblem reports nothing, so it follows the names as they are
    // now.
    EXPECT_TRUE(TRegistryIni::FileProblem().isEmpty());
}

TEST(RegistryIni, WriteAnswersWhetherTheValueReachedTheFile)
{
    const QString file = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    struct Case {
        const char* what;
        QByteArray before; // the file as it was
    };
    // (A file that cannot be written: see the pipe test above; tests may run as root.)
    const Case cases[] = {
        {"a line that does not parse", "[Calidrex.Instel\r\nx\r\n"},
        {"a good file", "[Calidrex.Instel]\r\nA=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            // Both a damaged file and a good one take the write, and the store does not report
            // Failed.
            EXPECT_TRUE(reg.WriteString(QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("new")));
            EXPECT_FALSE(reg.Failed());
        }
        const TRegistryIni after(QStringLiteral("Calidrex.Instel"));
        EXPECT_EQ(after.ReadString(QStringLiteral("B"), QStringLiteral("C"), QString()), QStringLiteral("new"));
        QFile::remove(file);
    }
}

// A value and a sub-key of one name ("Sub" beside "Sub\Inner") are two things
// for every operation, also in a file with a line that does not parse; a
// value name that is a path or empty names neither.
TEST(RegistryIni, AValueAndASubKeyOfOneNameStayApart)
{
    const QString file = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // "Sub" serves both as a value name directly under the key and as the name of a sub-key that
    // holds "Inner".
    const QString key = QStringLiteral("Software\\P"), sub = QStringLiteral("Sub"), inner = QStringLiteral("Inner");
    struct TState {
        QString value, innerValue; // empty: gone
        bool subKey;
    };
    struct Case {
        const char* what;
        std::function<bool(TRegistryIni&)> operation;
        bool answer;
        TState after;
    };
    const TState both{QStringLiteral("v1"), QStringLiteral("v2"), true};
    // Deleting the value leaves the sub-key, and erasing the sub-key or deleting its only value
    // removes the sub-key but leaves the value; a name holding a backslash or slash, or an empty
    // name, is refused with false and changes nothing.
    const Case cases[] = {
        {"delete the value", [&](TRegistryIni& r) { return r.DeleteValue({}, sub); }, true, {{}, both.innerValue, true}},
        {"erase the sub-key", [&](TRegistryIni& r) { return r.EraseSection(sub); }, true, {both.value, {}, false}},
        {"delete the sub-key's value", [&](TRegistryIni& r) { return r.DeleteValue(sub, inner); }, true,
         {both.value, {}, false}},
        {"delete by a path", [&](TRegistryIni& r) { return r.DeleteValue({}, QStringLiteral("Sub\\Inner")); }, false, both},
        {"write by a path", [&](TRegistryIni& r) { return r.WriteString({}, QStringLiteral("Sub/Inner"), QStringLiteral("x")); },
         false, both},
        {"write without a name", [&](TRegistryIni& r) { return r.WriteString(sub, {}, QStringLiteral("x")); }, false, both},
        {"delete without a name", [&](TRegistryIni& r) { return r.DeleteValue(sub, {}); }, false, both},
    };
    // Each case runs once with a clean file and once with a file holding a line that does not
    // parse.
    for (const char* before : {"[General]\r\nA=1\r\n", "[General\r\nx\r\n"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + before);
            QFile::remove(file);
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(before);
            }
            {
                TRegistryIni reg(key);
                // Each case starts from both things present: value "Sub" = "v1" and "Sub\Inner" =
                // "v2".
                ASSERT_TRUE(reg.WriteString({}, sub, both.value));
                ASSERT_TRUE(reg.WriteString(sub, inner, both.innerValue));
                EXPECT_EQ(c.operation(reg), c.answer);
            }
            const TRegistryIni reg(key);
            EXPECT_EQ(reg.ReadString({}, sub, {}), c.after.value);
            EXPECT_EQ(reg.ValueExists({}, sub), !c.after.value.isEmpty());
            // ReadSection lists the value names under the key, while ReadSections lists its
            // sub-keys, so each shows only its own kind.
            EXPECT_EQ(reg.ReadSection({}), c.after.value.isEmpty() ? QStringList() : QStringList{sub});
            EXPECT_EQ(reg.ReadString(sub, inner, {}), c.after.innerValue);
            EXPECT_EQ(reg.SectionExists(sub), c.after.subKey);
            EXPECT_EQ(reg.ReadSections(), c.after.subKey ? QStringList{sub} : QStringList());
            // Neither is read through the other's name.
            EXPECT_EQ(reg.ReadString({}, QStringLiteral("Sub/Inner"), QStringLiteral("d")), QStringLiteral("d"));
            EXPECT_FALSE(reg.ValueExists({}, QStringLiteral("Sub\\Inner")));
            EXPECT_EQ(reg.ReadString(sub, {}, QStringLiteral("d")), QStringLiteral("d"));
        }
    }
    QFile::remove(file);
}

// The settings file a link (or a second name) of a file that holds no
// settings: the file is never written, the write answers that it did not
// reach it, the value is kept for the run, and the user is told once which
// file and why. A link to settings (or to an empty file) is written through.
TEST(RegistryIni, SettingsFileThatLeadsToAnotherKindOfFileIsNeverWritten)
{
    const QString file = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        const char* name;
        QByteArray bytes;
        bool hardLink;
        bool refused;
    };
    const Case cases[] = {
        {"a job", "wall.Calidrex", "WindowsversieBeideZijden\r\n\r\n6\r\n0\r\n1\r\n", false, true},
        {"a job, second name", "hard.Calidrex", "WindowsversieBeideZijden\r\n\r\n6\r\n", true, true},
        {"material properties", "beton.TempData",
         "Calidrex material properties for a certain material\r\nBeton\r\nSpecific mass\r\n", false, true},
        {"a report", "wall.TMU", "{\\rtf1\\ansi{\\fonttbl}\r\nA=1\r\n}", false, true},
        {"notes", "notes.txt", "\r\nmy notes = none\r\n", false, false},
        {"plain notes", "plain.txt", "shopping list\r\n[milk]\r\n", false, true},
        {"binary", "picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, true},
        {"settings", "mine.ini", "; mine\r\n[Calidrex.Instel]\r\nA\\A=1\r\n", false, false},
        {"an empty file", "empty.ini", "", false, false},
    };
    QStringList told;
    TRegistryIni::SetFileNotice([&](const QString& f, const QString& why) { told += f + QLatin1Char('|') + why; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        QFile::remove(file);
        const QString target = dir.filePath(QLatin1String(c.name));
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        if (c.hardLink)
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()), 0);
        else
            ASSERT_TRUE(QFile::link(target, file));
        const QString value = QStringLiteral("v-%1").arg(QLatin1String(c.name));
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            // Both writes answer false exactly when the file is refused, and Failed mirrors that.
            EXPECT_EQ(reg.WriteString(QStringLiteral("Dimensie"), QStringLiteral("Dimensie"), value), !c.refused);
            EXPECT_EQ(reg.Failed(), c.refused);
            EXPECT_EQ(reg.WriteBool(QStringLiteral("TaalInstelling"), QStringLiteral("TaalInstelling"), true), !c.refused);
        }
        // Kept for the run either way.
        const TRegistryIni after(QStringLiteral("Calidrex.Instel"));
        // A new object still reads both values in the refused cases, so they are kept for the run
        // without reaching the file.
        EXPECT_EQ(after.ReadString(QStringLiteral("Dimensie"), QStringLiteral("Dimensie"), {}), value);
        EXPECT_EQ(after.ReadBool(QStringLiteral("TaalInstelling"), QStringLiteral("TaalInstelling"), false), true);
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        const QByteArray now = t.readAll();
        if (c.refused) {
            EXPECT_EQ(now, c.bytes) << "the file behind the settings name was written";
            ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(told[0].startsWith(file + QLatin1Char('|'))) << told[0].toStdString();
            // The file it is: the link's target, or the settings file itself.
            EXPECT_TRUE(told[0].contains(c.hardLink ? file : QFileInfo(target).canonicalFilePath()))
                << told[0].toStdString();
        } else {
            EXPECT_TRUE(now.contains("v-")) << "not written through: " << now.toStdString();
            // The write went through the link: the settings name is still a symbolic link, not a
            // regular file put in its place.
            EXPECT_TRUE(QFileInfo(file).isSymLink());
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        }
        QFile::remove(file);
    }
    // The callback captures the local list, so it is removed before the list goes out of scope.
    TRegistryIni::SetFileNotice(nullptr);
}

TEST(RegistryIni, WhatReadsAsASettingsFile)
{
    struct Case {
        QByteArray bytes;
        bool settings;
    };
    const Case cases[] = {
        {"", true},
        {"\r\n  \r\n", true},
        {"[General]\r\nA=1\r\n", true},
        {"; comment\r\n# other\r\nkey=value\r\n", true},
        {"[Calidrex.Instel\r\nx\r\n", true}, // a damaged settings file stays one
        {"WindowsversieBeideZijden\r\n", false},
        {"=value\r\n", false},
        {"{\\rtf1 A=1}", false},
        {QByteArray("[General]\r\nA=\0\r\n", 15), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRegistryIni::ReadsAsSettings(c.bytes), c.settings) << c.bytes.toStdString();
}

// A settings file far larger than settings take would hold every start for
// seconds: it is refused unread and left as it is, and the user is told once.
TEST(RegistryIni, SettingsFilePastTheLimitIsNeitherReadNorWritten)
{
    const QString file = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QByteArray bytes = "[Calidrex.Instel]\nA\\A=stored\n";
    // Filler lines are added until the file passes MaxFileBytes; each filler name carries the
    // current size so no two are the same.
    while (bytes.size() <= TRegistryIni::MaxFileBytes)
        bytes += "Filler\\Value" + QByteArray::number(bytes.size()) + "=0123456789012345678901234567890123456789\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QStringList told;
    TRegistryIni::SetFileNotice([&](const QString& f, const QString& why) { told += f + QLatin1Char('|') + why; });
    {
        TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        // The file does hold "A\A=stored", yet the read gives the default: the file is not read at
        // all.
        EXPECT_EQ(reg.ReadString(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("default")),
                  QStringLiteral("default"));
        EXPECT_FALSE(reg.WriteString(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("kept")));
        // The refused write answers false, but the value is still readable from the same object
        // for the run.
        EXPECT_EQ(reg.ReadString(QStringLiteral("B"), QStringLiteral("B"), {}), QStringLiteral("kept"));
    }
    TRegistryIni::SetFileNotice(nullptr);
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told[0].startsWith(file + QLatin1Char('|'))) << told[0].toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must hold exactly the bytes written before, so the store left it untouched.
    EXPECT_EQ(f.readAll(), bytes) << "the large file was written";
    f.close();
    QFile::remove(file);
}

// A settings file that is read-only, or another user's (written, it would
// become this user's), is read but never written: the value written is kept
// for the run, the user told once. Also for root, who could write over both.
TEST(RegistryIni, SettingsFileThatIsReadOnlyOrAnotherUsersIsReadNotWritten)
{
    const QString file = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    struct Case {
        const char* what;
        bool otherUser;
    };
    for (const Case& c : {Case{"read-only", false}, Case{"another user's", true}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        const QByteArray bytes = QByteArray("[Calidrex.Instel]\nA\\A=") + c.what + "\n";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        const QByteArray name = QFile::encodeName(file);
        if (c.otherUser) {
            // Only root can give a file to another owner, so that case is skipped for other users.
            if (::geteuid() != 0)
                continue; // only root gives a file away
            // Hands the file to uid and gid 65534, another user than the root the test runs as.
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        } else {
            // Mode 0444 makes the file read-only for everyone; the test expects no write even when
            // run as root, whom the mode alone would not stop.
            ASSERT_EQ(::chmod(name.constData(), 0444), 0);
        }
        QStringList told;
        TRegistryIni::SetFileNotice([&](const QString& f, const QString& why) { told += f + QLatin1Char('|') + why; });
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            // Reading still works: the value written into the file comes back.
            EXPECT_EQ(reg.ReadString(QStringLiteral("A"), QStringLiteral("A"), {}), QLatin1String(c.what));
            EXPECT_FALSE(reg.WriteString(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("kept")));
        }
        const TRegistryIni after(QStringLiteral("Calidrex.Instel"));
        EXPECT_EQ(after.ReadString(QStringLiteral("B"), QStringLiteral("B"), {}), QStringLiteral("kept"));
        TRegistryIni::SetFileNotice(nullptr);
        // Exactly one notice, though the test writes once and then opens a second store.
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << "written";
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        // The owner must be unchanged, so the write did not make the file this user's.
        EXPECT_EQ(st.st_uid, c.otherUser ? 65534u : ::geteuid());
        QFile::remove(file);
    }
}

TEST(RegistryIni, IntegerTextsAreReadOnlyWhenTheyFit)
{
    // An integer setting stored as text: its value when the text is a whole
    // number of the int range, else the default.
    using namespace number_cases;
    TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    // Each text is stored as a string and read as an integer with 77 as the default.
    for (const NumberCase& c : kNumberCases) {
        ASSERT_TRUE(reg.WriteString(QStringLiteral("N"), QStringLiteral("V"), QString::fromLatin1(c.text)));
        const int got = reg.ReadInteger(QStringLiteral("N"), QStringLiteral("V"), 77);
        const std::optional<Int128> want = Expected(c, RangeOf<int>("int"));
        // When Expected gives a value and IsPlainInteger holds, that value must come back; when
        // Expected gives none, the default must; for the remaining texts either answer passes.
        // Show puts int and Int128 in one form for the comparison.
        if (want && IsPlainInteger(c.text))
            EXPECT_EQ(Show(got), Show(*want)) << c.text;
        else if (!want)
            EXPECT_EQ(got, 77) << c.text;
        else
            EXPECT_TRUE(got == 77 || Show(got) == Show(*want)) << c.text;
    }
}
