#include "platform/RegistryIni.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(RegistryIni, MissingValuesGiveTheirDefaults)
{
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
    EXPECT_EQ(reg.ReadString(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), {}), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Schaal"), QStringLiteral("Schaal"), {}), QStringLiteral("-17"));
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("K"), QStringLiteral("Z")).size(), 8);
}

TEST(RegistryIni, RealsRoundTripBitForBit)
{
    const double values[] = {0.1, -1.0 / 3.0, 1e-300, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), -0.0};
    for (double v : values) {
        {
            TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            reg.WriteFloat(QStringLiteral("KeyboardAfmetingen"), QStringLiteral("ZoomFactorKeyBoard"), v);
        }
        TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        const double back = reg.ReadFloat(QStringLiteral("KeyboardAfmetingen"), QStringLiteral("ZoomFactorKeyBoard"), 7);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
    }
}

TEST(RegistryIni, NamesIgnoreLetterCase)
{
    {
        TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        reg.WriteString(QStringLiteral("Bedrijfslogo"), QStringLiteral("LogoFileName"), QStringLiteral("a.png"));
    }
    TRegistryIni reg(QStringLiteral("calidrex.instel"));
    EXPECT_TRUE(reg.SectionExists(QStringLiteral("BedrijfsLogo")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("BedrijfsLogo"), QStringLiteral("LOGOFILENAME"), {}), QStringLiteral("a.png"));
    // Writing under another case replaces the one value.
    reg.WriteString(QStringLiteral("BEDRIJFSLOGO"), QStringLiteral("logofilename"), QStringLiteral("b.png"));
    EXPECT_EQ(reg.ReadSection(QStringLiteral("Bedrijfslogo")).size(), 1);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Bedrijfslogo"), QStringLiteral("LogoFileName"), {}), QStringLiteral("b.png"));
}

TEST(RegistryIni, ValueOfTheWrongKindReadsAsDefault)
{
    TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    reg.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("abc"));
    reg.WriteFloat(QStringLiteral("F"), QStringLiteral("V"), 2.5);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("S"), QStringLiteral("V"), 9), 9);
    EXPECT_EQ(reg.ReadFloat(QStringLiteral("S"), QStringLiteral("V"), 1.25), 1.25);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("F"), QStringLiteral("V"), 3), 3);
    EXPECT_EQ(reg.ReadString(QStringLiteral("F"), QStringLiteral("V"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(RegistryIni, KeyPathsNestPerLevel)
{
    TRegistryIni reg(QStringLiteral("/opt/calidrex/bin/CalidrexRead.INI"));
    reg.WriteString(QStringLiteral("MRUG"), QStringLiteral("0"), QStringLiteral("/jobs/a.Calidrex"));
    TRegistryIni other(QStringLiteral("/usr/calidrex/bin/CalidrexRead.INI"));
    EXPECT_FALSE(other.SectionExists(QStringLiteral("MRUG")));
    TRegistryIni same(QStringLiteral("\\opt\\calidrex\\bin\\CalidrexRead.INI"));
    EXPECT_EQ(same.ReadString(QStringLiteral("MRUG"), QStringLiteral("0"), {}), QStringLiteral("/jobs/a.Calidrex"));
}
