// The settings table: every field of RenderSettings has one row, the keys and options are
// unique, and the remembered-settings text of each row reads back as it was written.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "SettingsTable.h"

namespace
{

// The size of a row's field.
size_t FieldSize(SettingType type)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a type is added. Until then its size would be 0 and its bytes would count as unowned.
    switch (type)
    {
        case SettingType::Switch: return sizeof(bool);
        case SettingType::Count: return sizeof(int);
        case SettingType::Strength: return sizeof(float);
        case SettingType::Colour: return sizeof(Color);
        case SettingType::Direction: return sizeof(Vector3);
        case SettingType::Quality: return sizeof(ShadowQuality);
        case SettingType::Crop: return sizeof(CropRange);
        case SettingType::Resolution: return 0;
    }
    return 0;
}

}  // namespace

TEST(SettingsTable, EveryByteOfRenderSettingsBelongsToOneRow)
{
    // The padding is what default construction leaves as it found it.
    alignas(RenderSettings) unsigned char zeros[sizeof(RenderSettings)];
    // Two buffers with opposite fillings: after construction a byte set by the constructor is the
    // same in both, while a padding byte is still 0x00 in one and 0xff in the other. A member
    // without an initial value would look like padding too.
    alignas(RenderSettings) unsigned char ones[sizeof(RenderSettings)];
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(ones, 0xff, sizeof ones);
    // No parentheses after the type: RenderSettings() could zero the whole object first, and the
    // padding would then no longer differ.
    new (zeros) RenderSettings;
    new (ones) RenderSettings;
    // Counts how many rows claim each byte. A field without a row leaves 0 on its bytes, and two
    // rows on one field leave 2.
    std::vector<int> owners(sizeof(RenderSettings), 0);
    RenderSettings settings;
    const auto* base = reinterpret_cast<const unsigned char*>(&settings);
    for (const SettingRow& row : SettingsTable())
    {
        SCOPED_TRACE(row.name);
        if (!row.field)
        {
            EXPECT_EQ(row.type, SettingType::Resolution);
            continue;
        }
        const auto* field = static_cast<const unsigned char*>(row.field(settings));
        // These two are ASSERTs because the loop below indexes owners with the offset and must not
        // leave the vector.
        ASSERT_GE(field, base);
        ASSERT_LE(field + FieldSize(row.type), base + sizeof(RenderSettings));
        for (size_t i = 0; i < FieldSize(row.type); ++i)
            ++owners[static_cast<size_t>(field - base) + i];
    }
    for (size_t i = 0; i < sizeof(RenderSettings); ++i)
    {
        SCOPED_TRACE("byte " + std::to_string(i));
        const bool padding = zeros[i] != ones[i];
        EXPECT_EQ(owners[i], padding ? 0 : 1);
    }
}

TEST(SettingsTable, NamesKeysOptionsAndIdsAreUnique)
{
    // One set for each kind of identifier, so a clash counts only within its kind: a name may
    // equal a settings key. insert().second is false for a value already present.
    std::set<std::string> names, settingsKeys, sceneKeys, options;
    std::set<int> ids, cells, orders;
    for (const SettingRow& row : SettingsTable())
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second);
        if (row.settingsKey)
        {
            EXPECT_TRUE(settingsKeys.insert(row.settingsKey).second);
        }
        if (row.sceneKey)
        {
            EXPECT_TRUE(sceneKeys.insert(row.sceneKey).second);
        }
        // Both options go into the same set, as they share one command line: one row's offOption
        // may not equal another row's option.
        for (const char* option : {row.option, row.offOption})
        {
            if (option)
            {
                EXPECT_TRUE(options.insert(option).second);
            }
        }
        if (row.controlId)
        {
            EXPECT_TRUE(ids.insert(row.controlId).second);
        }
        // Cell 0 is a real cell, so a negative number marks a row without one. For controlId and
        // usageOrder it is 0 that means none.
        if (row.gridCell >= 0)
        {
            EXPECT_TRUE(cells.insert(row.gridCell).second);
        }
        if (row.usageOrder)
        {
            EXPECT_TRUE(orders.insert(row.usageOrder).second);
        }
        // Usage text, its order and an option come together: a row has a usage text exactly when
        // it has an order, and exactly when it has at least one option.
        EXPECT_EQ(row.usage != nullptr, row.usageOrder != 0);
        EXPECT_EQ(row.usage != nullptr, row.option != nullptr || row.offOption != nullptr);
        // Compares addresses: the lookup must return the table's own row, not a copy of it.
        EXPECT_EQ(FindSetting(row.name), &row);
        if (row.controlId)
        {
            EXPECT_EQ(FindSettingByControl(row.controlId), &row);
        }
    }
    EXPECT_EQ(FindSetting("none"), nullptr);
    // Rows without a control carry the id 0, and looking up 0 must not find one of them.
    EXPECT_EQ(FindSettingByControl(0), nullptr);
}

TEST(SettingsTable, EqualityAndCopyGoRowByRow)
{
    const RenderSettings defaults;
    for (const SettingRow& row : SettingsTable())
    {
        if (!row.field)
            continue;
        SCOPED_TRACE(row.name);
        RenderSettings changed;
        // Flip every byte of the field: a different value of any type.
        auto* field = static_cast<unsigned char*>(row.field(changed));
        // Switches and qualities are changed through their own type, since a flipped bit in the
        // raw byte could leave a value that is no valid bool or enumerator.
        if (row.type == SettingType::Switch)
            SettingField<bool>(row, changed) = !SettingField<bool>(row, changed);
        else if (row.type == SettingType::Quality)
            SettingField<ShadowQuality>(row, changed) = ShadowQuality::Full;
        else
            field[0] ^= 0x40;
        EXPECT_FALSE(SameSetting(row, defaults, changed));
        EXPECT_TRUE(changed != defaults);
        RenderSettings copy;
        // The copy starts from the defaults and receives one row, so it equals changed only if
        // that row carries the whole difference.
        CopySetting(row, changed, &copy);
        EXPECT_TRUE(copy == changed);
    }
}

TEST(SettingsTable, RememberedTextReadsBack)
{
    RenderSettings written;
    // Values away from the defaults, so that a parser which leaves its target untouched is
    // noticed. 0.1f has no exact binary form, which tests whether the text keeps enough digits.
    written.planes = 77;
    written.jitter = true;
    written.planesFollowCamera = false;
    written.light.ambient = 0.1f;
    written.light.shininess = 77.125f;
    written.light.direction = Vector3(0.6f, 0.0f, 0.8f);
    written.background = Color(0.1f, 0.2f, 0.3f);
    written.shadowQuality = ShadowQuality::Full;
    for (const SettingRow& row : SettingsTable())
    {
        if (row.type == SettingType::Crop || row.type == SettingType::Resolution)
            continue;
        SCOPED_TRACE(row.name);
        const std::string text = FormatRemembered(row, written);
        RenderSettings read;
        ASSERT_TRUE(ParseRemembered(row, text, &read)) << text;
        EXPECT_TRUE(SameSetting(row, read, written)) << text;
    }
    EXPECT_EQ(FormatRemembered(*FindSetting("planesFollowCamera"), written), "1")
        << "stored as \"Detach Camera\" shows it";
    // The float nearest to 0.1 is slightly more than 0.1, yet the text must be the short form that
    // reads back to the same float.
    EXPECT_EQ(FormatRemembered(*FindSetting("ambient"), written), "0.1");
}

TEST(SettingsTable, RememberedTextIsChecked)
{
    // Out-of-range numbers are treated by type: planes takes 512 and refuses 513 and 0, while
    // ambient accepts 7 and limits it. "1e999" is too large for a float, and "0,0,0" points
    // nowhere.
    const struct Row
    {
        const char* setting;
        const char* text;
        bool reads;
    } rows[] = {
        {"drawFaces", "1", true},
        {"drawFaces", "yes", false},
        {"drawFaces", "2", false},
        {"drawFaces", "1.0", false},
        {"planes", "512", true},
        {"planes", "513", false},
        {"planes", "0", false},
        {"planes", "", false},
        {"ambient", "7", true},
        {"ambient", "nan", false},
        {"ambient", "1e999", false},
        {"background", "1.5,0,0", false},
        {"background", "0,0,1", true},
        {"lightDirection", "0,0,0", false},
        {"lightDirection", "0,1,0", true},
        {"shadowQuality", "quarter", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.setting) + " = '" + row.text + "'");
        RenderSettings settings;
        const RenderSettings before = settings;
        // FindSetting returns null for an unknown name and the result is dereferenced, so each
        // name in the rows must exist in the table.
        EXPECT_EQ(ParseRemembered(*FindSetting(row.setting), row.text, &settings), row.reads);
        if (!row.reads)
        {
            EXPECT_TRUE(settings == before) << "a text that does not read changes nothing";
        }
    }
    RenderSettings clamped;
    ASSERT_TRUE(ParseRemembered(*FindSetting("ambient"), "7", &clamped));
    EXPECT_EQ(clamped.light.ambient, MAX_LIGHT_STRENGTH) << "brought into range";
}
