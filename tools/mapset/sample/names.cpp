/*
 * Combines word lists and random draws into names for places, states, rivers, lakes and streets.
 * Several generators make one roll and split its range among the forms a name can take, so the
 * thresholds act as percentages. StreetName alone guards against repeats, through a set that the
 * caller owns and passes in again. OldSpelling and PlaceAdjective draw nothing and derive their
 * text from an existing name. The lists carry the capitals, spaces and hyphens that joining needs,
 * so a new entry must have the same shape as its neighbours.
 */
#include "tools/mapset/sample/names.h"

#include <cctype>
#include <vector>

namespace mapset {

namespace {

using Words = std::vector<std::string>;

// Capitalised, because a prefix opens the name and the root after it stays in lower case.
const Words kPlacePrefixes = {"Ober", "Unter", "Nieder", "Hohen", "Alt", "Neu", "Groß", "Klein", "Mittel", "Wüsten"};
// Lower case with a plain ASCII first letter, since Capital can raise no other when the root opens
// the name.
const Words kPlaceRoots = {"grün",    "linden", "eichen", "buchen", "birken",  "stein",  "wald",   "rosen", "mühl",
                           "kirch",   "brunn",  "hasel",  "erlen",  "tann",    "wiesen", "sonnen", "rot",   "weiß",
                           "schön",   "fried",  "hart",   "lauter", "mark",    "hain",   "kalt",   "wolf",  "bären",
                           "hirsch",  "fuchs",  "falken", "adler",  "kranich", "otter",  "ahorn",  "espen", "kiefer",
                           "lerchen", "tauben", "schwan", "gold",   "silber",  "kupfer", "salz",   "eisen", "bronn",
                           "reichen", "lieben", "wilden", "hohen",  "breiten", "langen", "wester", "oster"};
// Appended to the root without a separator, hence in lower case.
const Words kPlaceEndings = {"feld",  "dorf",    "bach",    "berg", "hausen", "heim",  "au",    "stadt", "burg",
                             "tal",   "hof",     "brück",   "rode", "walde",  "born",  "ingen", "leben", "stedt",
                             "hagen", "see",     "furt",    "wang", "weiler", "reuth", "grün",  "brunn", "hain",
                             "stein", "kirchen", "münster", "roda", "witz",   "lohe",  "beck"};
// Starts carry the capital; middles and ends follow directly and stay in lower case.
const Words kSlavicStarts = {"Bě", "Hra", "Kro", "Lu", "Mě",  "Na",  "Po", "Ra", "Sto", "Tře", "Vy", "Zá",
                             "Ži", "Dol", "Hor", "Os", "Pra", "Sla", "Ve", "Ko", "Če",  "Ští", "Ři", "Bu"};
const Words kSlavicMiddles = {"li", "no", "ra", "še", "ko", "ví", "la", "ně", "bo", "tu", "ři", "de", "mo", "ja"};
const Words kSlavicEnds = {"ce", "vice", "ov", "ín", "any", "ec", "ná", "ky", "ště", "nov", "ník", "ovice"};
// The trailing space is part of each entry, as SlavicPlaceName adds none.
const Words kSlavicPrefixes = {"Nová ", "Stará ", "Horní ", "Dolní ", "Velká ", "Malá "};

// First halves of street names in the form they take inside a compound, such as "Kirch" or
// "Schul". They need an ending from PickSuffix or a "weg" or "pfad".
const Words kTreesAndTrades = {
    "Linden",   "Eichen",  "Birken",  "Ahorn",   "Kastanien", "Rosen",     "Tulpen",   "Nelken",       "Veilchen",
    "Mühlen",   "Kirch",   "Schul",   "Berg",    "Wald",      "Feld",      "Wiesen",   "Garten",       "Bahnhof",
    "Post",     "Markt",   "Schloss", "Burg",    "Brunnen",   "Sonnen",    "Brücken",  "Schützen",     "Jäger",
    "Fischer",  "Gärtner", "Bäcker",  "Müller",  "Schmiede",  "Weiher",    "Teich",    "Hügel",        "Höhen",
    "Lerchen",  "Amsel",   "Drossel", "Finken",  "Meisen",    "Schwalben", "Kiefern",  "Tannen",       "Fichten",
    "Buchen",   "Erlen",   "Weiden",  "Pappel",  "Holunder",  "Flieder",   "Weißdorn", "Schlehen",     "Hasel",
    "Kirschen", "Apfel",   "Birnen",  "Quitten", "Hopfen",    "Korn",      "Hafer",    "Gersten",      "Acker",
    "Anger",    "Kloster", "Rathaus", "Turm",    "Graben",    "Wall",      "Friedhof", "Kapellen",     "Stein",
    "Sand",     "Ziegel",  "Kalk",    "Glocken", "Kreuz",     "Löwen",     "Rößle",    "Sonnenblumen", "Primel",
    "Enzian",   "Kräuter", "Gänse",   "Hühner",  "Schäfer",   "Förster",   "Köhler"};
const Words kPeople = {"Goethe",    "Schiller",   "Lessing",     "Herder",   "Wieland", "Beethoven",   "Mozart",
                       "Händel",    "Dürer",      "Röntgen",     "Gauß",     "Kepler",  "Humboldt",    "Fontane",
                       "Hölderlin", "Mörike",     "Eichendorff", "Körner",   "Uhland",  "Heine",       "Kant",
                       "Leibniz",   "Gutenberg",  "Diesel",      "Zeppelin", "Planck",  "Kästner",     "Brahms",
                       "Schumann",  "Telemann",   "Bunsen",      "Liebig",   "Ohm",     "Grillparzer", "Böll",
                       "Fröbel",    "Pestalozzi", "Büchner"};
// The trailing hyphen belongs to the entry, which is why the ending after it is capitalised:
// "Straße", not "straße".
const Words kFullNames = {"Brüder-Grimm-",   "Clara-Schumann-",  "Lise-Meitner-",    "Carl-Zeiss-",
                          "Käthe-Kollwitz-", "Otto-Lilienthal-", "Robert-Koch-",     "Albrecht-Dürer-",
                          "Max-Planck-",     "Annette-Kolb-",    "Paula-Modersohn-", "Emmy-Noether-"};
// Complete names that take no ending. Towns and villages share this list.
const Words kForms = {
    "Am Anger",         "Am Mühlbach",       "Am Hang",          "Am Wiesengrund",     "Am Sportplatz",
    "Am Kirchberg",     "Am Weinberg",       "Am Hohen Rain",    "Am Lindenhof",       "Am Eichenhain",
    "An der Kirche",    "An der Mühle",      "An der Schule",    "An der Linde",       "An der Weide",
    "An der Schäferei", "An der Ziegelei",   "Im Winkel",        "Im Grund",           "Im Tal",
    "Im Gehölz",        "Im Brühl",          "Im Großen Garten", "Zum Sportplatz",     "Zum Steinbruch",
    "Zum Weiher",       "Zur Mühle",         "Zur Aue",          "Zur Schmiede",       "Auf dem Berg",
    "Auf der Höhe",     "Hinter den Gärten", "Über dem Tal",     "Unterm Schlossberg", "Vor dem Tor",
    "Grüner Weg",       "Hohle Gasse",       "Große Gasse",      "Kleine Gasse",       "Lange Reihe",
    "Breiter Weg",      "Alte Dorfstraße"};
// Complete names, used only for the OldTown style.
const Words kOldTown = {"Marktgasse",        "Kirchgasse",       "Am Markt",       "Rathausplatz", "Schlossberg",
                        "Fischergasse",      "Webergasse",       "Gerbergasse",    "Töpfergasse",  "Bäckergasse",
                        "Brauhausgasse",     "Hinter der Mauer", "Mauerstraße",    "Zwingerweg",   "Domplatz",
                        "Stiftsgasse",       "Klostergasse",     "Münzgasse",      "Salzgasse",    "Kornmarkt",
                        "Heumarkt",          "Holzmarkt",        "Fleischergasse", "Badergasse",   "Apothekergasse",
                        "Goldschmiedegasse", "Sattlergasse",     "Schuhgasse",     "Glockengasse", "Färbergasse",
                        "Schlüsselgasse",    "Kürschnergasse",   "Spitalgasse",    "Pfarrgasse",   "Torstraße",
                        "Burgstraße",        "Obermarkt",        "Untermarkt"};
const Words kIndustry = {"Industriestraße",   "Gewerbering",         "Am Güterbahnhof", "Werkstraße",
                         "Handwerkerstraße",  "Robert-Bosch-Straße", "Im Gewerbepark",  "Lagerstraße",
                         "Speditionsstraße",  "Hafenstraße",         "Gießereiweg",     "Ziegeleistraße",
                         "An der Kläranlage", "Technologiepark",     "Zum Umspannwerk", "Sägewerkstraße",
                         "Mühlenwerk",        "Brauereistraße"};
// Complete names for the Path style, which otherwise builds compounds with "weg" or "pfad".
const Words kPaths = {"Uferweg",       "Parkweg",      "Kirchpfad",     "Schulpfad",     "Promenade",
                      "Stadtmauerweg", "Forstweg",     "Holzabfuhrweg", "Alter Postweg", "Hohlweg",
                      "Rennsteig",     "Bergpfad",     "Mühlenpfad",    "Jägersteig",    "Leinpfad",
                      "Sonnenweg",     "Waldlehrpfad", "Kreuzweg",      "Höhenweg"};
// Names with characters that are stored as entities.
const Words kMarkupNames = {"Kirch- & Schulweg",     "Zum Ochs'n",
                            "Hof \"Zur Linde\"",     "Rosen- & Nelkengasse",
                            "Gasthof \"Zum Löwen\"", "Beim Schmied's Garten"};

// An ending with its share of the rolls in PickSuffix.
struct Suffix {
  const char* Text;
  int Weight;
};
// The weights add up to 100, matching the roll of 0 to 99 in PickSuffix. Changing one means
// adjusting another, or the shares shift.
const Suffix kSuffixes[] = {{"straße", 45}, {"weg", 30}, {"gasse", 8}, {"allee", 4}, {"ring", 4},
                            {"steig", 3},   {"pfad", 2}, {"platz", 2}, {"damm", 1},  {"ufer", 1}};

std::string PickSuffix(Random& random) {
  int roll = random.Range(0, 99);
  for (const Suffix& s : kSuffixes) {
    // Walks down the table, taking each weight off the roll. A roll of 80 leaves 35 after "straße"
    // and 5 after "weg", which is below 8 and gives "gasse".
    if (roll < s.Weight) return s.Text;
    roll -= s.Weight;
  }
  // Reached only if the weights add up to less than the roll allows.
  return "straße";
}

// Upper-cases a leading ASCII letter (roots are lower case).
std::string Capital(std::string s) {
  // Works on the first byte, so a word that starts with an umlaut stays as it is.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Otherwise "feld" to "feldt" would find its own
  // result again and never end. The text to find must not be empty.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

std::string OneStreetName(Random& random, StreetStyle style) {
  // One roll serves both the choice within the style and the general thresholds after the switch.
  const int roll = random.Range(0, 99);
  switch (style) {
    case StreetStyle::OldTown:
      // Rolls from 75 up leave the switch and pass all the thresholds below, so the rest of the
      // old town names are compounds, with an adjective unless they end in "ufer". The same holds
      // for Industry from 80 up.
      if (roll < 75) return random.Pick(kOldTown);
      break;
    case StreetStyle::Industry:
      if (roll < 80) return random.Pick(kIndustry);
      break;
    case StreetStyle::Path:
      if (roll < 70) return random.Pick(kPaths);
      // Path and Village return in every case and do not reach the general part.
      return random.Pick(kTreesAndTrades) + (random.Chance(0.5) ? "weg" : "pfad");
    case StreetStyle::Village:
      if (roll < 35) return random.Pick(kForms);
      if (roll < 40) return random.Pick(kMarkupNames);
      return random.Pick(kTreesAndTrades) + PickSuffix(random);
    case StreetStyle::Town: break;
  }
  // For a town the thresholds give 2 percent names with markup characters, 15 percent people, 6
  // percent full names, 15 percent complete forms, 37 percent plain compounds and 25 percent
  // compounds with an adjective.
  if (roll < 2) return random.Pick(kMarkupNames);
  if (roll < 17) return random.Pick(kPeople) + (random.Chance(0.7) ? "straße" : "weg");
  if (roll < 23) return random.Pick(kFullNames) + (random.Chance(0.7) ? "Straße" : "Weg");
  if (roll < 38) return random.Pick(kForms);
  // Kept in its own variable because the choice of adjective below depends on it.
  const std::string suffix = PickSuffix(random);
  const std::string name = random.Pick(kTreesAndTrades) + suffix;
  if (roll < 75) return name;
  // "Obere Lindenstraße", "Alter Mühlenweg": the adjective follows the gender of the ending.
  static const Words kFeminine = {"Obere ", "Untere ", "Alte ", "Neue ", "Kleine ", "Große ", "Hintere ", "Vordere "};
  static const Words kMasculine = {"Oberer ",  "Unterer ", "Alter ",    "Neuer ",
                                   "Kleiner ", "Großer ",  "Hinterer ", "Vorderer "};
  // "Ufer" is neuter and fits neither list, so it goes without an adjective.
  if (suffix == "ufer") return name;
  // The three feminine endings; the others left in the table, such as "weg" or "platz", are
  // masculine.
  const bool feminine = suffix == "straße" || suffix == "gasse" || suffix == "allee";
  return random.Pick(feminine ? kFeminine : kMasculine) + name;
}

}  // namespace

std::string GermanPlaceName(Random& random) {
  std::string name;
  const int roll = random.Range(0, 99);
  // The same roll decides on the additions at the end, so a name with a prefix gets neither "Bad"
  // nor "am See".
  if (roll < 18) name = random.Pick(kPlacePrefixes);
  std::string root = random.Pick(kPlaceRoots);
  // "Hohenhohen..." and the like read as mistakes.
  std::string prefix = name;
  // Lowered to compare with the lower-case roots. A root that shares its first three bytes with
  // the prefix is drawn again, as "hohen" is after "Hohen".
  if (!prefix.empty()) prefix[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(prefix[0])));
  while (!prefix.empty() && root.compare(0, 3, prefix, 0, 3) == 0) root = random.Pick(kPlaceRoots);
  // Only the first part of the name is capitalised: "Ober" and "linden" give "Oberlinden", while
  // "linden" alone gives "Linden".
  name += name.empty() ? Capital(root) : root;
  name += random.Pick(kPlaceEndings);
  // Rolls 96 to 99 add "Bad" in front, 93 to 95 add "am See" behind, so no name has both.
  if (roll >= 96) name = "Bad " + name;
  else if (roll >= 93) name += " am See";
  return name;
}

std::string SlavicPlaceName(Random& random) {
  std::string name = random.Pick(kSlavicStarts) + random.Pick(kSlavicMiddles);
  // The optional second middle is drawn independently and may repeat the first.
  if (random.Chance(0.3)) name += random.Pick(kSlavicMiddles);
  name += random.Pick(kSlavicEnds);
  if (random.Chance(0.2)) name = random.Pick(kSlavicPrefixes) + name;
  return name;
}

// Applies the replacements one after another, each on the result of the last. They match
// lower-case text only, so a capitalised "Feld" at the start stays, and a name without a match
// comes back unchanged.
std::string OldSpelling(const std::string& name) {
  std::string old = ReplaceAll(name, "tal", "thal");
  old = ReplaceAll(old, "feld", "feldt");
  old = ReplaceAll(old, "dorf", "dorff");
  // Must run before "ei" becomes "ey", or "heim" would already read "heym" and not be found.
  // "Weinheim" turns into "Weinhaim" here and "Weynhaim" below.
  old = ReplaceAll(old, "heim", "haim");
  old = ReplaceAll(old, "brück", "bruck");
  old = ReplaceAll(old, "ei", "ey");
  return old;
}

std::string PlaceAdjective(const std::string& place) {
  std::string base = place;
  // Drops the 7 bytes of " am See", so that "Lindenfeld am See" gives "Lindenfelder".
  if (EndsWith(base, " am See")) base.resize(base.size() - 7);
  // A final "e" needs only an "r": "Lindenrode" becomes "Lindenroder".
  return base + (EndsWith(base, "e") ? "r" : "er");
}

std::string StateName(Random& random, Country country) {
  // Ranovien gets "Kraj" and a Slavic place name; any other country gets a German compound.
  if (country == Country::Ranovien) return "Kraj " + SlavicPlaceName(random);
  static const Words starts = {"Nord", "Süd", "Ost", "West", "Ober", "Nieder", "Hoch", "Mittel", "Vorder", "Hinter"};
  static const Words ends = {"mark", "land", "gau", "heide", "au", "tal", "wald", "marsch", "hügelland"};
  return random.Pick(starts) + random.Pick(ends);
}

std::string RiverName(Random& random, bool large) {
  static const Words roots = {"Lind", "Rot", "Weiß", "Schwarz", "Kalt",  "Erl",   "Fisch", "Mühl",  "Sulz",  "Laut",
                              "Wied", "Ilm", "Grün", "Hasel",   "Brunn", "Stein", "Wolf",  "Otter", "Biber", "Rauh"};
  static const Words ends = {"ach", "bach", "a", "au", "er", "e"};
  static const Words large_ = {"Muster", "Wendel", "Alme", "Sorve", "Iltze", "Ranna", "Dröse", "Zwönitz"};
  // Large rivers use a short list of whole names, and nothing here stops two calls from returning
  // the same one.
  if (large) return random.Pick(large_);
  std::string name = random.Pick(roots) + random.Pick(ends);
  if (random.Chance(0.15)) name = (random.Chance(0.5) ? "Weiße " : "Kleine ") + name;
  return name;
}

std::string LakeName(Random& random) {
  static const Words names = {"Großer Mustersee", "Grünsee", "Schwanensee", "Lindensee", "Tiefer See"};
  return random.Pick(names);
}

std::string StreetName(Random& random, StreetStyle style, std::set<std::string>& used) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    std::string name = OneStreetName(random, style);
    // The insert both tests and reserves the name: second is false if the set already holds it. A
    // name is therefore unique only among calls that share the set.
    if (used.insert(name).second) return name;
  }
  // Start somewhere random, so that a long run of misses does not walk the same numbers again.
  for (int n = random.Range(2, 999);; ++n) {
    const std::string name = std::to_string(n) + ". Querweg";
    if (used.insert(name).second) return name;
  }
}

std::string DriverName(int index) {
  static const char* const names[kDriverCount] = {"Jürgen Müller", "Anna Schäfer", "Thomas Weber", "Sabine Großmann",
                                                  ""};
  // The range check keeps a wrong index from reading outside the array.
  return index >= 0 && index < kDriverCount ? names[index] : "";
}

}  // namespace mapset
