/*
 * Keeps a table of the rule kinds with their captions, lists and folders, and answers questions
 * about an element's kind and folder. The table is built on the first call of Kinds() and only
 * read afterwards; the lookups by kind number or by list search it. FolderOf, PlaceInFolder and
 * IsFixed take a list and a plain TAtom instead: VisitElementKind supplies the element type of
 * that list, and overloads pick the code for it. Folder numbers start at 1, whatever numbering an
 * element's own Group uses.
 */
#include "uRuleKinds.h"

namespace {

QStringList Texts(std::initializer_list<const char16_t*> texts) {
    QStringList list;
    for (const char16_t* text : texts)
        list << QString::fromUtf16(text);
    return list;
}

std::vector<TKindInfo> MakeKinds() {
    std::vector<TKindInfo> kinds;
    // The reference returned points into the vector, and the next call may move the entries to new
    // storage. Finish filling one entry before adding another.
    auto kind = [&](int32_t number, const char16_t* root, const char16_t* caption, TListId list,
                    int box) -> TKindInfo& {
        TKindInfo& k = kinds.emplace_back();
        k.Kind = number;
        k.Root = QString::fromUtf16(root);
        k.ElementCaption = QString::fromUtf16(caption);
        k.List = list;
        k.Box = box;
        return k;
    };
    kind(rkGeneral, u"Общие данные", u"Общие данные набора правил", liGeneral, 12);

    TKindInfo& attributes =
        kind(rkAttribute, u"Характеристики", u"Характеристика", liAttributes, 1);
    attributes.Folders = Texts({u"Первичные", u"Вторичные", u"Системные", u"Действия"});
    // Runs parallel to Folders: FolderElementCaption reads folder n at index n - 1, so a folder
    // added or moved in one list needs the same change in the other.
    attributes.InFolder = Texts({u" Первичная характеристика ", u" Вторичная характеристика ",
                                 u" Системная характеристика ", u" Действие "});
    attributes.FolderRefusal = QStringLiteral("Группы характеристик не удаляются.");
    attributes.FixedRefusal = QStringLiteral("Нельзя! Характеристика фиксирована.");

    TKindInfo& traits = kind(rkTrait, u"Свойства", u"Свойство", liTraits, 0);
    traits.Folders = Texts({u"Свойства персонажа", u"Свойства предметов"});
    traits.InFolder = Texts({u" Свойство персонажа ", u" Свойство предмета "});
    traits.FolderRefusal = QStringLiteral("Группы свойств не удаляются.");
    traits.FixedRefusal = QStringLiteral("Нельзя! Свойство фиксировано.");

    kind(rkCritTable, u"Таблицы критических событий", u"Таблица критических событий", liCritTables,
         3)
        .FixedRefusal = QStringLiteral("Нельзя! Таблица фиксирована.");

    TKindInfo& perks = kind(rkPerk, u"Призы и особенности", u"", liPerks, 4);
    perks.Folders = Texts({u"Расовые особенности", u"Классовые особенности",
                           u"Особенности персонажа", u"Призы I", u"Призы II", u"Призы III",
                           u"Призы IV", u"Призы V", u"Особенности предметов"});
    perks.InFolder = Texts({u" Расовая особенность ", u" Классовая особеность ",
                            u" Особенность персонажа ", u" Приз I ", u" Приз II ", u" Приз III ",
                            u" Приз IV ", u" Приз V ", u" Особенность предмета "});
    perks.FolderRefusal = QStringLiteral("Группы призов и особенностей не удаляются.");

    kind(rkSkill, u"Умения", u"Группа умений", liSkills, 5);
    kind(rkRace, u"Расы", u"Раса", liRaces, 6);
    kind(rkClass, u"Классы", u"Класс", liClasses, 7);
    kind(rkWeapon, u"Оружие", u"Оружие", liWeapons, 8);

    TKindInfo& armors = kind(rkArmor, u"Броня", u"", liArmors, 9);
    armors.Folders = Texts({u"Броня рук", u"Броня ног", u"Броня головы", u"Легкая броня торса",
                            u"Средняя броня торса", u"Тяжелая броня торса"});
    armors.InFolder =
        Texts({u" Броня рук ", u" Броня ног ", u" Броня головы ", u" Легкая броня торса ",
               u" Средняя броня торса ", u" Тяжелая броня торса "});
    armors.FolderRefusal = QStringLiteral("Группы брони не удаляются.");

    kind(rkItem, u"Предметы", u"Предмет", liItems, 10);
    kind(rkSpell, u"Заклинания", u"Заклинание", liSpells, 11);
    return kinds;
}

// The folder of an element of each kind with folders; the kinds without folders have none.
int32_t Folder(const TAttribute& a) {
    // Group counts from 0 here: group 2 is folder 3.
    return int32_t{a.Group} + 1;
}
int32_t Folder(const TTrait& t) {
    return int32_t{t.Group};
}
int32_t Folder(const TPerk& p) {
    return PerkFolder(p);
}
int32_t Folder(const TArmor& a) {
    return ArmorFolderOfGroup(a.Group);
}
// Taken only when the element type has no closer overload, so a new kind with folders needs its
// own Folder and Place, or it reports -1 and ignores placing.
int32_t Folder(const TAtom&) {
    return -1;
}

void Place(TAttribute& a, int32_t folder) {
    // Undoes the shift made in Folder. The folder must be at least 1, since 0 would wrap round to
    // group 255.
    a.Group = static_cast<uint8_t>(folder - 1);
}
void Place(TTrait& t, int32_t folder) {
    t.Group = static_cast<uint8_t>(folder);
}
void Place(TPerk& p, int32_t folder) {
    if (folder <= 3) {
        p.Group = static_cast<uint8_t>(folder);
    } else if (folder <= 8) {
        // Five folders share one group and differ by level: folder 6 becomes level 3. The other
        // branches leave PrizeLevel as it was.
        p.Group = pgPrize;
        p.PrizeLevel = folder - 3;
    } else {
        p.Group = pgItem;
    }
}
void Place(TArmor& a, int32_t folder) {
    a.Group = static_cast<uint8_t>(ArmorGroupOfFolder(folder));
}
void Place(TAtom&, int32_t) {}

bool Fixed(const TAttribute& a) {
    return a.Fixed;
}
bool Fixed(const TTrait& t) {
    return t.Fixed;
}
bool Fixed(const TAtom&) {
    return false;
}

}  // namespace

const std::vector<TKindInfo>& Kinds() {
    // Built once and never changed, so pointers from KindInfo stay good for the rest of the run.
    static const std::vector<TKindInfo> kinds = MakeKinds();
    return kinds;
}

const TKindInfo* KindInfo(int32_t kind) {
    for (const TKindInfo& k : Kinds())
        if (k.Kind == kind) return &k;
    return nullptr;
}

bool HasFolders(int32_t kind) {
    const TKindInfo* k = KindInfo(kind);
    return k && !k->Folders.isEmpty();
}

// Two lists have no table entry of their own and answer with the kind they are shown under. A list
// that no kind names gives 0.
int32_t KindOfList(TListId list) {
    switch (list) {
        case liSkillGroups:
            return rkSkill;
        case liCritFault:
            return rkCritTable;
        default:
            for (const TKindInfo& k : Kinds())
                if (k.List == list) return k.Kind;
            return 0;
    }
}

// The reverse of KindOfList. Each flag matters for one kind only and is ignored for the others.
TListId ListOfNode(int32_t kind, bool secondLevel, bool faultTable) {
    if (kind == rkSkill && secondLevel) return liSkillGroups;
    if (kind == rkCritTable && faultTable) return liCritFault;
    const TKindInfo* k = KindInfo(kind);
    return k ? k->List : liNone;
}

int32_t FolderOf(TListId list, const TAtom& element) {
    // The same answer as for a kind without folders, so -1 does not tell the two cases apart.
    if (list < 0 || list >= kListCount) return -1;
    return VisitElementKind(list, [&](auto tag) {
        // The cast is unchecked: the element must really be of the type kept in this list.
        return Folder(static_cast<const typename decltype(tag)::Element&>(element));
    });
}

void PlaceInFolder(TListId list, TAtom& element, int32_t folder) {
    if (list < 0 || list >= kListCount) return;
    VisitElementKind(list, [&](auto tag) {
        Place(static_cast<typename decltype(tag)::Element&>(element), folder);
    });
}

bool IsFixed(TListId list, const TAtom& element) {
    if (list < 0 || list >= kListCount) return false;
    return VisitElementKind(list, [&](auto tag) {
        return Fixed(static_cast<const typename decltype(tag)::Element&>(element));
    });
}

QString FolderElementCaption(int32_t kind, int32_t folder) {
    const TKindInfo* k = KindInfo(kind);
    // This also turns away the -1 that FolderOf may give. For armour, folder 4 reads index 3, the
    // light torso caption, with its surrounding spaces.
    if (!k || folder < 1 || folder > k->InFolder.size()) return QString();
    return k->InFolder.at(folder - 1);
}
