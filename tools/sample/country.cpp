/*
 * Holds code lists as constant tables and answers three lookups over them. A table is built inside
 * its accessor on the first call and handed out by const reference, so callers share one copy and
 * cannot change it. The tables refer to each other by code text alone: districts to regions,
 * founders to founder forms, forms to founder types, fields to kinds of study and study groups,
 * and school kinds to fields through tag letters. The compiler checks none of these links, so a
 * code changed in one table has to be changed in the others too. The lookups scan their table from
 * the top, and the two that look up a single entry throw when nothing matches.
 */
#include "country.h"

#include <stdexcept>
#include <string>

namespace sample {

// The first character of a district code is matched against these codes by region_of_district(),
// which reads kod[0] without a length check, so no code here may be empty. Two regions starting
// with the same character would make the later one unreachable. The founders' region column uses
// the same codes.
const std::vector<Region>& regions() {
    // A local static is built when the function is first called, once even if several threads call
    // together, so other static objects may use the list during their own start-up. The views in
    // it point to string literals, which live as long as the program, so a copied Region stays
    // valid on its own. The other accessors follow the same pattern.
    static const std::vector<Region> list = {
        {"1", "Bratislavský kraj", "02"}, {"2", "Trnavský kraj", "033"},
        {"3", "Trenčiansky kraj", "032"}, {"4", "Nitriansky kraj", "037"},
        {"5", "Žilinský kraj", "041"},    {"6", "Banskobystrický kraj", "048"},
        {"7", "Prešovský kraj", "051"},   {"8", "Košický kraj", "055"},
    };
    return list;
}

// The two percentages apply to the school count of the same row: Dunajská Streda has 14 schools at
// 60 per cent, which is 8.4, while Senec has 5 at 10 per cent, which is half a school, so whoever
// uses them has to round or draw. No row has both percentages above zero.
const std::vector<District>& districts() {
    static const std::vector<District> list = {
        {"101", "Bratislava I", 36, "81101", {"Bratislava"}, 0, 0},
        {"102", "Bratislava II", 25, "82101", {"Bratislava"}, 2, 0},
        {"103", "Bratislava III", 12, "83101", {"Bratislava"}, 0, 0},
        {"104", "Bratislava IV", 18, "84101", {"Bratislava"}, 0, 0},
        {"105", "Bratislava V", 20, "85101", {"Bratislava"}, 0, 0},
        {"106", "Malacky", 6, "90101", {"Malacky", "Stupava"}, 0, 0},
        {"107", "Pezinok", 7, "90201", {"Pezinok", "Modra"}, 0, 0},
        {"108", "Senec", 5, "90301", {"Senec"}, 10, 0},
        {"201",
         "Dunajská Streda",
         14,
         "92901",
         {"Dunajská Streda", "Šamorín", "Veľký Meder", "Gabčíkovo"},
         60,
         0},
        {"202", "Galanta", 11, "92401", {"Galanta", "Sereď", "Sládkovičovo"}, 35, 0},
        {"203", "Hlohovec", 5, "92001", {"Hlohovec"}, 0, 0},
        {"204", "Piešťany", 9, "92101", {"Piešťany", "Vrbové"}, 0, 0},
        {"205", "Senica", 8, "90501", {"Senica", "Šaštín-Stráže"}, 0, 0},
        {"206", "Skalica", 7, "90901", {"Skalica", "Holíč", "Gbely"}, 0, 0},
        {"207", "Trnava", 22, "91701", {"Trnava"}, 0, 0},
        {"301", "Bánovce nad Bebravou", 4, "95701", {"Bánovce nad Bebravou"}, 0, 0},
        {"302", "Ilava", 6, "01901", {"Ilava", "Dubnica nad Váhom", "Nová Dubnica"}, 0, 0},
        {"303", "Myjava", 3, "90701", {"Myjava", "Brezová pod Bradlom"}, 0, 0},
        {"304", "Nové Mesto nad Váhom", 7, "91501", {"Nové Mesto nad Váhom", "Stará Turá"}, 0, 0},
        {"305", "Partizánske", 5, "95801", {"Partizánske"}, 0, 0},
        {"306", "Považská Bystrica", 10, "01701", {"Považská Bystrica"}, 0, 0},
        {"307", "Prievidza", 18, "97101", {"Prievidza", "Handlová", "Bojnice", "Nováky"}, 0, 0},
        {"308", "Púchov", 5, "02001", {"Púchov"}, 0, 0},
        {"309", "Trenčín", 20, "91101", {"Trenčín", "Trenčianske Teplice"}, 0, 0},
        {"401", "Komárno", 14, "94501", {"Komárno", "Kolárovo", "Hurbanovo"}, 55, 0},
        {"402", "Levice", 14, "93401", {"Levice", "Šahy", "Tlmače", "Želiezovce"}, 25, 0},
        {"403", "Nitra", 32, "94901", {"Nitra", "Vráble"}, 3, 0},
        {"404", "Nové Zámky", 18, "94001", {"Nové Zámky", "Štúrovo", "Šurany"}, 35, 0},
        {"405", "Šaľa", 6, "92701", {"Šaľa"}, 30, 0},
        {"406", "Topoľčany", 9, "95501", {"Topoľčany"}, 0, 0},
        {"407", "Zlaté Moravce", 6, "95301", {"Zlaté Moravce"}, 0, 0},
        {"501", "Bytča", 3, "01401", {"Bytča"}, 0, 0},
        {"502", "Čadca", 10, "02201", {"Čadca", "Turzovka", "Krásno nad Kysucou"}, 0, 0},
        {"503", "Dolný Kubín", 7, "02601", {"Dolný Kubín"}, 0, 0},
        {"504", "Kysucké Nové Mesto", 4, "02404", {"Kysucké Nové Mesto"}, 0, 0},
        {"505", "Liptovský Mikuláš", 12, "03101", {"Liptovský Mikuláš", "Liptovský Hrádok"}, 0, 0},
        {"506", "Martin", 16, "03601", {"Martin", "Vrútky"}, 0, 0},
        {"507", "Námestovo", 6, "02901", {"Námestovo"}, 0, 0},
        {"508", "Ružomberok", 9, "03401", {"Ružomberok"}, 0, 0},
        {"509", "Turčianske Teplice", 3, "03901", {"Turčianske Teplice"}, 0, 0},
        {"510", "Tvrdošín", 5, "02744", {"Tvrdošín", "Trstená"}, 0, 0},
        {"511", "Žilina", 32, "01001", {"Žilina", "Rajec"}, 0, 0},
        {"601", "Banská Bystrica", 26, "97401", {"Banská Bystrica"}, 0, 0},
        {"602", "Banská Štiavnica", 4, "96901", {"Banská Štiavnica"}, 0, 0},
        {"603", "Brezno", 7, "97701", {"Brezno"}, 0, 0},
        {"604", "Detva", 5, "96212", {"Detva", "Hriňová"}, 0, 0},
        {"605", "Krupina", 3, "96301", {"Krupina"}, 0, 0},
        {"606", "Lučenec", 11, "98401", {"Lučenec", "Fiľakovo"}, 30, 0},
        {"607", "Poltár", 2, "98701", {"Poltár"}, 0, 0},
        {"608", "Revúca", 4, "05001", {"Revúca", "Tornaľa"}, 30, 0},
        {"609", "Rimavská Sobota", 12, "97901", {"Rimavská Sobota", "Hnúšťa"}, 35, 0},
        {"610", "Veľký Krtíš", 5, "99001", {"Veľký Krtíš"}, 25, 0},
        {"611", "Zvolen", 13, "96001", {"Zvolen"}, 0, 0},
        {"612", "Žarnovica", 3, "96681", {"Žarnovica", "Nová Baňa"}, 0, 0},
        {"613", "Žiar nad Hronom", 8, "96501", {"Žiar nad Hronom", "Kremnica"}, 0, 0},
        {"701", "Bardejov", 10, "08501", {"Bardejov"}, 0, 0},
        {"702", "Humenné", 10, "06601", {"Humenné"}, 0, 5},
        {"703", "Kežmarok", 9, "06001", {"Kežmarok", "Spišská Belá"}, 0, 0},
        {"704", "Levoča", 6, "05401", {"Levoča"}, 0, 0},
        {"705", "Medzilaborce", 2, "06801", {"Medzilaborce"}, 0, 25},
        {"706", "Poprad", 17, "05801", {"Poprad", "Svit", "Vysoké Tatry"}, 0, 0},
        {"707", "Prešov", 36, "08001", {"Prešov", "Veľký Šariš"}, 0, 4},
        {"708", "Sabinov", 5, "08301", {"Sabinov", "Lipany"}, 0, 0},
        {"709", "Snina", 5, "06901", {"Snina"}, 0, 15},
        {"710", "Stará Ľubovňa", 7, "06401", {"Stará Ľubovňa", "Podolínec"}, 0, 0},
        {"711", "Stropkov", 3, "09101", {"Stropkov"}, 0, 0},
        {"712", "Svidník", 5, "08901", {"Svidník", "Giraltovce"}, 0, 30},
        {"713",
         "Vranov nad Topľou",
         9,
         "09301",
         {"Vranov nad Topľou", "Hanušovce nad Topľou"},
         0,
         0},
        {"801", "Gelnica", 3, "05601", {"Gelnica"}, 0, 0},
        {"802", "Košice I", 30, "04001", {"Košice"}, 3, 0},
        {"803", "Košice II", 18, "04011", {"Košice"}, 0, 0},
        {"804", "Košice III", 8, "04022", {"Košice"}, 0, 0},
        {"805", "Košice IV", 14, "04001", {"Košice"}, 0, 0},
        {"806", "Košice - okolie", 6, "04501", {"Moldava nad Bodvou", "Medzev"}, 20, 0},
        {"807", "Michalovce", 15, "07101", {"Michalovce", "Strážske", "Veľké Kapušany"}, 10, 0},
        {"808", "Rožňava", 9, "04801", {"Rožňava", "Dobšiná"}, 30, 0},
        {"809", "Sobrance", 2, "07301", {"Sobrance"}, 0, 0},
        {"810", "Spišská Nová Ves", 14, "05201", {"Spišská Nová Ves", "Krompachy"}, 0, 0},
        {"811", "Trebišov", 11, "07501", {"Trebišov", "Kráľovský Chlmec", "Sečovce"}, 30, 0},
    };
    // Returned by reference, which matters more here than in the plainer lists: a District owns a
    // vector of towns, so copying the list allocates memory again for each row.
    return list;
}

// Tags of the fields each kind teaches in its day form (see fields()).
const std::vector<SchoolKind>& school_kinds() {
    // A weight counts only against the other weights of its group. The special group adds up to
    // 118, so kind 561 with 45 has about 38 per cent of it, not 45. The kinds with empty tags are
    // the same ones that have weight 0, and the two belong together: with a weight but no tags a
    // kind could be drawn and then find no field to teach. Each tag letter used here occurs in
    // fields(), so each non-empty string yields at least one field.
    static const std::vector<SchoolKind> list = {
        {"320", "Gymnázium pri základnej škole", KindGroup::gymnasium, "", 0},
        {"321", "Gymnázium - iný druh", KindGroup::gymnasium, "", 0},
        {"322", "Gymnázium", KindGroup::gymnasium, "g8", 85},
        {"323", "Gymnázium s bilingválnym štúdiom", KindGroup::gymnasium, "gi", 15},
        {"331", "Konzervatórium", KindGroup::conservatory, "c", 70},
        {"332", "Tanečné konzervatórium", KindGroup::conservatory, "d", 30},
        {"341", "Športové gymnázium", KindGroup::sports, "f", 60},
        {"342", "Stredná športová škola", KindGroup::sports, "fr", 40},
        {"411", "Stredná odborná škola", KindGroup::vocational, "trhbl", 30},
        {"421", "Stredná priemyselná škola", KindGroup::vocational, "tl", 15},
        {"431", "Obchodná akadémia", KindGroup::vocational, "bn", 12},
        {"441", "Hotelová akadémia", KindGroup::vocational, "hrl", 8},
        {"451", "Stredná zdravotnícka škola", KindGroup::vocational, "zq", 8},
        {"461", "Škola umeleckého priemyslu", KindGroup::vocational, "u", 5},
        {"471", "Stredná odborná škola technická", KindGroup::vocational, "trl", 15},
        {"487", "Stredná odborná škola poľnohospodárska", KindGroup::vocational, "ar", 7},
        {"501", "Špeciálna stredná škola", KindGroup::special, "x", 30},
        // Kinds that decide the disability group whatever the fields' own codes.
        {"502", "Špeciálna stredná škola pre mentálne a sluchovo postihnutých", KindGroup::special,
         "x", 6},
        {"503", "Špeciálna stredná škola pre mentálne a zrakovo postihnutých", KindGroup::special,
         "x", 6},
        {"505", "Špeciálna stredná škola pre mentálne a telesne postihnutých", KindGroup::special,
         "x", 6},
        {"561", "Odborné učilište", KindGroup::special, "x", 45},
        {"571", "Praktická škola", KindGroup::special, "x", 25},
        {"601", "Špeciálna stredná škola internátna", KindGroup::boarding, "x", 30},
        {"661", "Odborné učilište internátne", KindGroup::boarding, "x", 50},
        {"671", "Praktická škola internátna", KindGroup::boarding, "x", 20},
        {"699", "Iná špeciálna internátna škola", KindGroup::boarding, "", 0},
        {"700", "Jazyková škola", KindGroup::boarding, "", 0},
    };
    return list;
}

// The founder type of each form keeps the form/type pairing the register expects.
const std::vector<FounderForm>& founder_forms() {
    // The third column must be a code from founder_types(), and each form needs at least one row
    // in founders(), or a school given that form would have no founder to pick. Both hold now.
    // Form 801 dominates, with weight 760 against 250 for the other six together. Codes are unique
    // only within their own list: 321 is a founder form here and a gymnasium in school_kinds().
    static const std::vector<FounderForm> list = {
        {"801", "štátna - samosprávny kraj", "2", 760},
        {"802", "štátna - ústredný orgán", "1", 15},
        {"803", "štátna - obec", "2", 15},
        {"321", "štátna - iná organizácia", "3", 10},
        {"721", "cirkevná", "6", 90},
        {"911", "súkromná - fyzická osoba", "7", 30},
        {"912", "súkromná - právnická osoba", "7", 90},
    };
    return list;
}

// The codes are not consecutive, since 3 is followed by 6, so they must be looked up as text and
// not used as positions in the list. Each of them is the type of at least one entry in
// founder_forms().
const std::vector<CodeName>& founder_types() {
    static const std::vector<CodeName> list = {
        {"1", "ústredný orgán štátnej správy"},
        {"2", "územná samospráva"},
        {"3", "iná štátna organizácia"},
        {"6", "cirkev alebo náboženská spoločnosť"},
        {"7", "súkromná osoba"},
    };
    return list;
}

const std::vector<Founder>& founders() {
    // Form 801 has exactly one founder for each region code from 1 to 8, so form and region
    // together settle the founder of such a school: a school in district 707 lies in region 7 and
    // gets the Prešov one. The rows of the other forms leave the region empty, and a filter on
    // region has to let them through. The ico is text of eight digits, often with leading zeros,
    // as in 00164381.
    static const std::vector<Founder> list = {
        {"36063606", "Bratislavský samosprávny kraj", "801", "1"},
        {"37836901", "Trnavský samosprávny kraj", "801", "2"},
        {"36126624", "Trenčiansky samosprávny kraj", "801", "3"},
        {"37861298", "Nitriansky samosprávny kraj", "801", "4"},
        {"37808427", "Žilinský samosprávny kraj", "801", "5"},
        {"37828100", "Banskobystrický samosprávny kraj", "801", "6"},
        {"37870475", "Prešovský samosprávny kraj", "801", "7"},
        {"35541016", "Košický samosprávny kraj", "801", "8"},
        {"00164381", "Ministerstvo školstva SR", "802", ""},
        {"00151866", "Ministerstvo vnútra SR", "802", ""},
        {"00303216", "Mesto", "803", ""},
        {"30845572", "Štátna organizácia pre vzdelávanie", "321", ""},
        {"00179744", "Rímskokatolícka cirkev, Arcibiskupstvo", "721", ""},
        {"00179493", "Rímskokatolícka cirkev, Biskupstvo", "721", ""},
        {"00178853", "Evanjelická cirkev a. v. na Slovensku", "721", ""},
        {"00179663", "Gréckokatolícka eparchia", "721", ""},
        {"31953500", "Reformovaná kresťanská cirkev", "721", ""},
        {"40123451", "Súkromný zriaďovateľ - fyzická osoba", "911", ""},
        {"40123452", "Vzdelávacia agentúra, s.r.o.", "912", ""},
        {"40123453", "Akadémia vzdelávania, n.o.", "912", ""},
        {"40123454", "Stredná škola, n.o.", "912", ""},
    };
    return list;
}

// These codes are not interchangeable with those of field_languages(): Hungarian is 300 here and
// 30 there. A bilingual code joins the first digits of its two languages, so Slovak 200 and
// Hungarian 300 give 230.
const std::vector<CodeName>& school_languages() {
    static const std::vector<CodeName> list = {
        {"200", "slovenský"},
        {"230", "slovensko-maďarský"},
        {"240", "slovensko-ukrajinský"},
        {"260", "slovensko-nemecký"},
        {"300", "maďarský"},
        {"400", "ukrajinský"},
        {"600", "nemecký"},
        {"800", "iný"},
    };
    return list;
}

// Holds single languages only, with no bilingual entries. Rusyn and English appear here but have
// no code of their own in school_languages(), so not every code can be carried over from one list
// to the other.
const std::vector<Language>& field_languages() {
    static const std::vector<Language> list = {
        {"20", "slovenský", "SK"}, {"30", "maďarský", "MA"}, {"40", "ukrajinský", "UK"},
        {"50", "rusínsky", "RU"},  {"60", "nemecký", "NE"},  {"70", "anglický", "AN"},
    };
    return list;
}

// Every druhst in fields() must be found here, and each code listed is used there at least once.
// The last character is the length in years where it is a digit: the fields with 3G6 last 6 years,
// those with 3G8 and 6V8 last 8. An X says nothing about the length, as 3GX covers both the
// four-year gymnasium and the five-year bilingual one.
const std::vector<CodeName>& kinds_of_study() {
    static const std::vector<CodeName> list = {
        {"1PX", "zvlášť upravené učebné plány, pracovný zácvik"},
        {"2VX", "stredné vzdelanie"},
        {"3GX", "všeobecné -  úplné stredné vzdelanie"},
        {"3G6", "všeobecné -  úplné stredné vzdelanie, šesťročné"},
        {"3G8", "všeobecné -  úplné stredné vzdelanie, osemročné"},
        {"3VX", "odborné -  úplné stredné vzdelanie"},
        {"4VX", "odborné - nadstavbové štúdium"},
        {"5VX", "pomaturitné štúdium kvalifikačné"},
        {"6VX", "vyššie (pomaturitné špecializačné) štúdium"},
        {"6V8", "vyššie (pomaturitné špecializačné) štúdium, osemročné"},
    };
    return list;
}

// The code is the first two characters of a field's code: 7902J00 belongs to group 79. Each field
// in fields() has its group here, so study_group_name() succeeds for all of them. A new field with
// another prefix needs a new row here first. Group 62 currently has no field.
const std::vector<StudyGroup>& study_groups() {
    static const std::vector<StudyGroup> list = {
        {"23", "Strojárstvo a ostatná kovospracúvacia výroba I"},
        {"24", "Strojárstvo a ostatná kovospracúvacia výroba II"},
        {"25", "Informatika a výpočtová technika"},
        {"26", "Elektrotechnika"},
        {"29", "Potravinárstvo"},
        {"31", "Textil a odevníctvo"},
        {"33", "Spracúvanie dreva"},
        {"34", "Polygrafia a médiá"},
        {"36", "Stavebníctvo, geodézia a kartografia"},
        {"42", "Poľnohospodárstvo"},
        {"45", "Poľnohospodárstvo, lesné hospodárstvo a rozvoj vidieka"},
        {"53", "Zdravotníctvo"},
        {"62", "Ekonomické vedy"},
        {"63", "Ekonomické vedy II"},
        {"64", "Ekonomika a organizácia, obchod a služby"},
        {"74", "Telesná kultúra"},
        {"79", "Všeobecné vzdelávanie"},
        {"82", "Umenie a umeleckoremeselná tvorba"},
    };
    return list;
}

// Tags: g gymnasium, 8 eight- and six-year gymnasium, i bilingual, f sports, c music,
// d dance, t technical, b business, h hotel and catering, z health, u applied arts,
// a agriculture, r crafts, l follow-up study, n post-secondary, q higher vocational,
// x special schools, p special classes of ordinary schools, e the external form.
const std::vector<Field>& fields() {
    // The code is not a key. 6445H00 occurs three times, under r and p with 3 years and under e
    // with 2, and 7902J00 three times with 4, 8 and 6 years. A field is therefore identified by
    // its position, which is what fields_tagged() returns, and a lookup by code alone would find
    // just the first variant. Inserting a row shifts the positions of all rows after it. The tags
    // p and e appear in no school kind, so those rows are reached only by asking for these letters
    // directly.
    static const std::vector<Field> list = {
        {"7902J00", "gymnázium", "3GX", 4, 60, 'g'},
        {"7902J00", "gymnázium", "3G8", 8, 55, '8'},
        {"7902J00", "gymnázium", "3G6", 6, 55, '8'},
        {"7902J74", "gymnázium - bilingválne štúdium", "3GX", 5, 62, 'i'},
        {"7472J00", "gymnázium - šport", "3GX", 4, 35, 'f'},
        {"7472J00", "gymnázium - šport", "3G8", 8, 35, 'f'},
        {"8229M00", "hudba", "3VX", 4, 50, 'c'},
        {"8228M00", "spev", "3VX", 4, 70, 'c'},
        {"8230M00", "hudobno-dramatické umenie", "3VX", 4, 60, 'c'},
        {"8261Q00", "tanec", "6V8", 8, 75, 'd'},
        {"2697K00", "mechanik elektrotechnik", "3VX", 4, 4, 't'},
        {"2411K00", "mechanik nastavovač", "3VX", 4, 3, 't'},
        {"2487K00", "autotronik", "3VX", 4, 2, 't'},
        {"2675M00", "elektrotechnika", "3VX", 4, 6, 't'},
        {"2381M00", "strojárstvo", "3VX", 4, 5, 't'},
        {"2561M00", "informačné a sieťové technológie", "3VX", 4, 8, 't'},
        {"3650M00", "staviteľstvo", "3VX", 4, 25, 't'},
        {"3447K00", "grafik digitálnych médií", "3VX", 4, 45, 'u'},
        {"8260M00", "propagačné výtvarníctvo", "3VX", 4, 70, 'u'},
        {"8298M00", "odevný dizajn", "3VX", 4, 90, 'u'},
        {"6317M00", "obchodná akadémia", "3VX", 4, 70, 'b'},
        {"6341M00", "škola podnikania", "3VX", 4, 55, 'b'},
        {"6442K00", "obchodný pracovník", "3VX", 4, 65, 'b'},
        {"6323K00", "hotelová akadémia", "3VX", 5, 65, 'h'},
        {"6444K00", "čašník, servírka", "3VX", 4, 50, 'h'},
        {"5356M00", "zdravotnícky asistent", "3VX", 4, 85, 'z'},
        {"5361M00", "farmaceutický laborant", "3VX", 4, 90, 'z'},
        {"4210M00", "agropodnikanie", "3VX", 4, 40, 'a'},
        {"4236M00", "ranč a agroturistika", "3VX", 4, 55, 'a'},
        {"2964H00", "cukrár", "2VX", 3, 80, 'r'},
        {"6445H00", "kuchár", "2VX", 3, 40, 'r'},
        {"2487H01", "autoopravár - mechanik", "2VX", 3, 1, 'r'},
        {"3355H00", "stolár", "2VX", 3, 3, 'r'},
        {"3661H00", "murár", "2VX", 3, 1, 'r'},
        {"6456H00", "kaderník", "2VX", 3, 90, 'r'},
        {"6460H00", "predavač", "2VX", 3, 75, 'r'},
        {"4571H00", "záhradník", "2VX", 3, 45, 'a'},
        {"6403L00", "podnikanie v remeslách a službách", "4VX", 2, 55, 'l'},
        {"6421L00", "spoločné stravovanie", "4VX", 2, 50, 'l'},
        {"2414L01", "strojárstvo - výroba, montáž a oprava", "4VX", 2, 5, 'l'},
        {"6352N00", "obchod a podnikanie", "5VX", 2, 65, 'n'},
        {"5358Q00", "diplomovaná všeobecná sestra", "6VX", 3, 92, 'q'},
        {"5371Q00", "diplomovaný fyzioterapeut", "6VX", 3, 70, 'q'},
        {"6492E00", "praktická škola", "1PX", 3, 45, 'x'},
        {"3178E00", "výroba konfekcie", "1PX", 2, 85, 'x'},
        {"2964G00", "cukrárska výroba", "2VX", 3, 60, 'x'},
        {"3686G00", "stavebná výroba", "2VX", 3, 5, 'x'},
        {"4571G00", "záhradnícka výroba", "2VX", 3, 40, 'x'},
        {"6489G00", "hostinská výroba", "2VX", 3, 55, 'x'},
        {"3178F00", "šitie bielizne", "1PX", 2, 90, 'p'},
        {"6445H00", "kuchár", "2VX", 3, 40, 'p'},
        {"3355H00", "stolár", "2VX", 3, 3, 'p'},
        {"6403L00", "podnikanie v remeslách a službách", "4VX", 3, 60, 'e'},
        {"6317M00", "obchodná akadémia", "3VX", 5, 75, 'e'},
        {"6445H00", "kuchár", "2VX", 2, 45, 'e'},
    };
    // The reference stays valid and the order fixed for the whole run, so indexes obtained from
    // fields_tagged() can be kept and used on this list later.
    return list;
}

// The codes mix digits and letters, so they have to stay text. X stands for no disability and is a
// regular row, which means that code walking the list to pick a disability must leave it out. The
// last digits of school kinds 502, 503 and 505 agree with the codes 2, 3 and 5 here for hearing,
// sight and physical disability.
const std::vector<Disability>& disabilities() {
    static const std::vector<Disability> list = {
        {"X", "bez postihu", "bez"},
        {"1", "mentálne postihnutie", "ment"},
        {"2", "sluchové postihnutie", "sluch"},
        {"3", "zrakové postihnutie", "zrak"},
        {"5", "telesné postihnutie", "teles"},
        {"8", "viacnásobné postihnutie", "viac"},
        {"9", "autizmus", "autiz"},
        {"N", "narušená komunikačná schopnosť", "komun"},
    };
    return list;
}

// The codes are the three-digit ISO 3166 numbers, kept as text so that 040 for Austria and 070 for
// Bosnia and Herzegovina keep their leading zero.
const std::vector<State>& states() {
    // Slovakia has weight 0, so a draw by weight never yields it and the list works as a draw of
    // foreign states, while its name can still be looked up. The other weights add up to 131, not
    // 100: Ukraine with 40 gets about 31 per cent.
    static const std::vector<State> list = {
        {"703", "Slovenská republika", 0},
        {"203", "Česká republika", 20},
        {"804", "Ukrajina", 40},
        {"348", "Maďarsko", 12},
        {"616", "Poľsko", 5},
        {"688", "Srbsko", 8},
        {"643", "Ruská federácia", 5},
        {"704", "Vietnam", 8},
        {"276", "Nemecko", 3},
        {"040", "Rakúsko", 3},
        {"642", "Rumunsko", 4},
        {"100", "Bulharsko", 2},
        {"826", "Spojené kráľovstvo", 2},
        {"840", "Spojené štáty americké", 2},
        {"156", "Čína", 2},
        {"792", "Turecko", 2},
        {"807", "Severné Macedónsko", 2},
        {"191", "Chorvátsko", 1},
        {"380", "Taliansko", 2},
        {"250", "Francúzsko", 1},
        {"070", "Bosna a Hercegovina", 2},
        {"498", "Moldavsko", 3},
        {"112", "Bielorusko", 2},
    };
    return list;
}

// Bare street names without house numbers and without any link to a town, so the same name may be
// used in every town.
const std::vector<std::string_view>& streets() {
    static const std::vector<std::string_view> list = {
        "Hlavná",        "Školská",      "Štúrova",        "Komenského",  "SNP",
        "Mierová",       "Partizánska",  "Hviezdoslavova", "Kollárova",   "Sládkovičova",
        "Bernolákova",   "Nábrežná",     "Záhradnícka",    "Dukelská",    "Športová",
        "Gymnaziálna",   "Nám. slobody", "Jesenského",     "Kuzmányho",   "Hurbanova",
        "Ulica 1. mája", "Kpt. Nálepku", "Lesná",          "Dlhá",        "Poľná",
        "Hronská",       "Tatranská",    "Slovenská",      "Priemyselná", "Okružná",
    };
    return list;
}

// Returns positions in fields() in ascending order, whatever the order of the letters in tags. For
// "zq" the result is 25, 26, 41, 42: two health fields, then two higher vocational ones. Empty
// tags, or letters that no field has, give an empty vector and no error, so a caller that picks
// from the result must check for that first.
std::vector<int> fields_tagged(std::string_view tags) {
    std::vector<int> out;
    const auto& all = fields();
    // The size is cast to int because the indexes are returned as int; comparing a signed i with
    // the unsigned size() would draw a compiler warning.
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        // The search runs the other way round from what one might expect: the field's single tag
        // is looked for among the requested letters. Each field is thus tested once and added at
        // most once, even if a letter is repeated in tags.
        if (tags.find(all[i].tag) != std::string_view::npos) out.push_back(i);
    }
    return out;
}

// Only the first character decides, so "707", "7" and "799" all give region 7; this does not prove
// that the district exists. The reference points into the static list and may be kept.
const Region& region_of_district(std::string_view district) {
    for (const auto& r : regions()) {
        // The empty check must come before district[0], because reading a character of an empty
        // view is undefined behaviour. With an empty code no region matches and the loop runs
        // through to the throw below.
        if (!district.empty() && r.kod[0] == district[0]) return r;
    }
    // Reached for an empty code or a first character outside 1 to 8, such as "999". The view is
    // turned into a std::string because a literal and a string_view cannot be joined with +.
    throw std::invalid_argument("unknown district " + std::string(district));
}

// Expects the two-character group code and compares it whole, so a full field code such as 7902J00
// throws; the caller has to cut out "79" first. The returned view points to a string literal and
// outlives the argument.
std::string_view study_group_name(std::string_view kod_s) {
    for (const auto& g : study_groups()) {
        if (g.kod_s == kod_s) return g.nazov_s;
    }
    // An unknown group throws instead of returning an empty name, so a field added without its
    // group shows up at the first lookup and not as a blank in the output.
    throw std::invalid_argument("unknown study group " + std::string(kod_s));
}

}  // namespace sample
