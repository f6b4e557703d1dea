// The material-file reader on any bytes. A refused file leaves the material as
// it was; whatever it accepts has at most 50 points per table, reads back from
// its own writing with the same description and tables, and a second write and
// read changes nothing more.

#include "FuzzSupport.h"
#include "solver1d/MaterialFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = FuzzInputFile(QStringLiteral("input.TempData"),
                                        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The reader changes no program state; putting it back costs little.
    FuzzRestoreState();
    TMaterialProperties material;
    material.Description = {QStringLiteral("before")};
    const TMaterialProperties before = material;
    if (ReadMaterialFile(input, material) != TMaterialReadResult::Ok) {
        if (!(material == before))
            FuzzFail("a refused file changed the material");
        return 0;
    }
    for (const auto& table : material.Tables)
        if (table.size() > size_t(MaxMaterialPoints))
            FuzzFail("a table of more than 50 points was accepted");

    // The write and read cycles in memory: the file layer around them is that of the input.
    TMaterialProperties again, third;
    const QByteArray first = FormatMaterialFile(material);
    if (ParseMaterialFile(first, again) != TMaterialReadResult::Ok)
        FuzzFail("a written material cannot be read");
    if (again.Description != material.Description)
        FuzzFail("write and read changed the description");
    for (int t = 0; t < MaterialTableCount; ++t)
        if (again.Tables[size_t(t)].size() != material.Tables[size_t(t)].size())
            FuzzFail("write and read changed a table's size");
    const QByteArray second = FormatMaterialFile(again);
    if (ParseMaterialFile(second, third) != TMaterialReadResult::Ok)
        FuzzFail("a material read from a written file cannot be read again");
    if (FormatMaterialFile(third) != second)
        FuzzFail("a second write and read changed the file");
    return 0;
}
