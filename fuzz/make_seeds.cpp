// yart-fuzz-seeds OUTDIR: writes the seed inputs of the fuzz targets, made by the project's own
// writers: rule-set files in OUTDIR/fuzz_load, their JSON form in OUTDIR/fuzz_json.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "uGenerate.h"
#include "uKernel.h"
#include "uRuleSetJson.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Values at the edges of what the file holds: every byte value in texts, a 30-byte attack name,
// negative and repeated codes, a LastCode below the stored codes, flags with unused bits set.
std::unique_ptr<TRuleSet> EdgeSet() {
    auto owned = std::make_unique<TRuleSet>();
    TRuleSet& rs = *owned;
    rs.Stamp = 7;
    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += static_cast<char>(b);
    rs.Description = allBytes;
    rs.LevelName = W("Уровень");
    rs.ArmorSkill = -1;
    rs.CritFaultTable.Standard = false;
    rs.CritFaultTable.Events[19] = {allBytes, 0xFF};
    auto* a = rs.Attributes.AddNew();
    a->Group = agPrimary;
    a->Ident = W("Сил");
    a->Formula = W("(Сил+Уровень)*2/3-1");
    a->Min = a->Code;
    a->Max = -5;
    auto* dup = rs.Attributes.AddNew();
    rs.Attributes.SetCode(dup, a->Code);
    rs.Attributes.LastCode = 1;
    auto* w = rs.Weapons.AddNew();
    TWeaponAttack attack;
    attack.SetName(std::string(40, 'x'));
    attack.Kind = 255;
    attack.Hold = 7;
    attack.CritTable = 0x7FFFFFFF;
    w->Attacks.assign(3, attack);
    auto* p = rs.Perks.AddNew();
    p->AddChange(ckLevelChange, -1, -2147483647 - 1);
    p->AddChange(200, 5, 5);
    auto* c = rs.CritTables.AddNew();
    for (auto& e : c->Events)
        e = {"", 0xFFFF, -1};
    auto* s = rs.Spells.AddNew();
    s->AddDemand(0, 0);
    s->Region = {0xFF, 0xFF, W("Ур*(1+2")};
    s->Components = 0xFF;
    rs.Classes.AddNew()->AddSkills(0, 0);
    rs.Races.AddNew();
    rs.SkillGroups.AddNew()->Name = "";
    rs.Traits.AddNew()->Group = 0;
    rs.Armors.AddNew()->Group = 9;
    rs.Items.AddNew()->Perk = 1;
    rs.Skills.AddNew()->Formula = W("Сил 2");
    return owned;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: yart-fuzz-seeds OUTDIR\n");
        return 2;
    }
    try {
        const std::filesystem::path load = std::filesystem::path(argv[1]) / "fuzz_load";
        const std::filesystem::path json = std::filesystem::path(argv[1]) / "fuzz_json";
        std::filesystem::create_directories(load);
        std::filesystem::create_directories(json);
        // Each seed as a file and, for the small ones, as JSON.
        auto seed = [&](const std::string& name, const TRuleSet& rs, bool asJson) {
            Write(load / (name + ".rules"), rs.SaveToBytes());
            if (asJson) Write(json / (name + ".json"), ExportRuleSet(rs));
        };

        TRuleSet empty;
        empty.Stamp = 123456;
        seed("empty", empty, true);

        TRuleSet kernel;
        kernel.Stamp = 201;
        kernel.BaseVersion = W("ядро 2.01");
        BuildStandardKernel(kernel);
        seed("kernel", kernel, false);

        // Before format 101 the five later references are not in the file.
        TRuleSet old;
        old.Stamp = 2000;
        old.Version = "100";
        old.Skills.AddNew();
        old.Weapons.AddNew()->AddAttack();
        seed("version100", old, true);

        seed("every_kind", *GenerateRuleSet(30), true);
        TGenerateOptions faulty;
        faulty.FaultsPerMille = 400;
        faulty.Seed = 3;
        seed("faults", *GenerateRuleSet(40, faulty), false);
        seed("edges", *EdgeSet(), true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yart-fuzz-seeds: %s\n", e.what());
        return 2;
    }
    return 0;
}
