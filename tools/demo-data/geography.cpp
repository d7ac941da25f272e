/*
 * Builds a made-up country on a grid of cells and hands out its polygons. The constructor does all
 * the grouping: cells inside the outline go to states, a state's cells are clustered into
 * municipalities, the municipalities' centres into microregions, and the microregions' centres
 * into mesoregions. One random generator runs through both clustering and naming, so an added or
 * dropped draw changes what comes after it. The const methods then derive shapes from cell numbers
 * and lattice vertices, and neighbouring polygons meet exactly because they ask for the same
 * vertices.
 */
#include "geography.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

namespace demo {

// A state is referred to by its position in this table, not by its code: cellState,
// Municipality::state and Region::state hold that index. The constructor also draws random numbers
// in table order, so moving a row changes the generated data of other states too.
const std::vector<StateInfo> kStates = {
    {11, "RO", "Rondônia", "Rondonia", -62.8, -10.9, 237765, 52, 1, "Porto Velho"},
    {12, "AC", "Acre", "Acre", -70.3, -9.2, 164124, 22, 1, "Rio Branco"},
    {13, "AM", "Amazonas", "Amazonas", -64.6, -4.2, 1559168, 62, 1, "Manaus"},
    {14, "RR", "Roraima", "Roraima", -61.3, 2.2, 224274, 15, 1, "Boa Vista"},
    {15, "PA", "Pará", "Para", -52.5, -4.0, 1245870, 144, 1, "Belém"},
    {16, "AP", "Amapá", "Amapa", -51.8, 1.5, 142829, 16, 1, "Macapá"},
    {17, "TO", "Tocantins", "Tocantins", -48.3, -10.2, 277467, 139, 1, "Palmas"},
    {21, "MA", "Maranhão", "Maranhao", -45.3, -5.0, 329642, 217, 2, "São Luís"},
    {22, "PI", "Piauí", "Piaui", -42.8, -7.7, 251756, 224, 2, "Teresina"},
    {23, "CE", "Ceará", "Ceara", -39.6, -5.2, 148894, 184, 2, "Fortaleza"},
    {24, "RN", "Rio Grande do Norte", "RioGrandeNorte", -36.6, -5.8, 52809, 167, 2, "Natal"},
    {25, "PB", "Paraíba", "Paraiba", -36.8, -7.2, 56467, 223, 2, "João Pessoa"},
    {26, "PE", "Pernambuco", "Pernambuco", -37.9, -8.4, 98068, 185, 2, "Recife"},
    {27, "AL", "Alagoas", "Alagoas", -36.6, -9.6, 27830, 102, 2, "Maceió"},
    {28, "SE", "Sergipe", "Sergipe", -37.4, -10.6, 21926, 75, 2, "Aracaju"},
    {29, "BA", "Bahia", "Bahia", -41.7, -12.5, 564760, 417, 2, "Salvador"},
    {31, "MG", "Minas Gerais", "MinasGerais", -44.6, -18.5, 586521, 853, 3, "Belo Horizonte"},
    {32, "ES", "Espírito Santo", "EspiritoSanto", -40.7, -19.6, 46074, 78, 3, "Vitória"},
    {33, "RJ", "Rio de Janeiro", "RioJaneiro", -42.7, -22.3, 43750, 92, 3, "Rio de Janeiro"},
    {35, "SP", "São Paulo", "SaoPaulo", -48.6, -22.2, 248219, 645, 3, "São Paulo"},
    {41, "PR", "Paraná", "Parana", -51.6, -24.6, 199298, 399, 4, "Curitiba"},
    {42, "SC", "Santa Catarina", "SantaCatarina", -50.4, -27.3, 95730, 295, 4, "Florianópolis"},
    {43, "RS", "Rio Grande do Sul", "RioGrandeSul", -53.2, -29.7, 281707, 497, 4, "Porto Alegre"},
    {50, "MS", "Mato Grosso do Sul", "MatoGrossoSul", -54.6, -20.5, 357145, 79, 5, "Campo Grande"},
    {51, "MT", "Mato Grosso", "MatoGrosso", -55.9, -12.9, 903207, 141, 5, "Cuiabá"},
    {52, "GO", "Goiás", "Goias", -49.6, -15.9, 340203, 246, 5, "Goiânia"},
    {53, "DF", "Distrito Federal", "DistritoFederal", -47.8, -15.8, 5760, 1, 5, "Brasília"},
};

// Indexed directly by StateInfo::region, which runs from 1 to 5; no state uses slot 0.
const char* const kRegionNames[6] = {"", "Norte", "Nordeste", "Sudeste", "Sul", "Centro-Oeste"};

namespace {

// A rough outline of the country (longitude, latitude).
const std::vector<Point> kOutline = {
    {-73.9, -7.4},  {-72.5, -4.5},  {-70.0, -4.2},  {-69.4, -1.2},  {-69.9, 1.0},   {-67.5, 2.0},
    {-66.8, 1.2},   {-63.5, 2.2},   {-64.0, 4.0},   {-62.0, 4.2},   {-60.5, 5.2},   {-59.6, 1.7},
    {-56.5, 1.9},   {-54.0, 2.3},   {-51.6, 4.4},   {-50.0, 1.8},   {-48.5, -0.6},  {-44.5, -2.3},
    {-41.0, -2.9},  {-37.5, -4.7},  {-35.2, -5.5},  {-34.8, -7.5},  {-35.5, -9.8},  {-37.0, -11.5},
    {-38.8, -13.5}, {-39.0, -17.8}, {-40.0, -20.0}, {-41.0, -22.0}, {-43.0, -23.0}, {-44.7, -23.3},
    {-48.0, -25.5}, {-48.6, -28.5}, {-50.0, -31.0}, {-52.5, -33.7}, {-53.5, -33.6}, {-55.8, -30.9},
    {-57.6, -30.2}, {-56.0, -28.1}, {-54.6, -25.6}, {-54.3, -24.0}, {-55.6, -22.6}, {-57.8, -22.1},
    {-58.2, -19.9}, {-57.5, -18.2}, {-58.4, -16.3}, {-60.2, -16.2}, {-60.5, -13.8}, {-62.5, -13.0},
    {-65.0, -11.9}, {-66.5, -9.9},  {-68.6, -11.1}, {-70.6, -11.0}, {-70.6, -9.5},  {-72.5, -9.5},
};

// Even-odd test: counts how many edges a ray from p towards greater x crosses; an odd count means
// inside. j trails i and starts at the last point, so the closing edge is tested without repeating
// the first point in the list.
bool inside(const std::vector<Point>& poly, Point p)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        // A vertex exactly at p.y counts as not above it for both of its edges, so a ray through a
        // vertex is not miscounted. The same test rules out horizontal edges, which keeps the
        // division from meeting b.y == a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Mixes the bits by steps that can each be undone (xor with a shifted copy, product with an odd
// number), so different inputs never give the same result. Zero stays zero.
std::uint32_t hash32(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Squared distance in degrees of latitude, with the longitude difference shrunk by the cosine of
// the mean latitude; the 360 joins halving the sum and converting to radians. At 30 degrees south
// one degree of longitude counts as 0.866, so the result is 0.75.
double dist2(Point a, Point b)
{
    double dx = (a.x - b.x) * std::cos((a.y + b.y) * M_PI / 360.0);
    double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Groups `items` (points) into `k` clusters with a few rounds of k-means
// started from evenly spread items; returns the cluster of each item.
std::vector<int> cluster(const std::vector<Point>& items, int k, std::mt19937& rng, int rounds)
{
    const int n = int(items.size());
    // More clusters than items are cut down to one per item. There must be at least one item,
    // because k never drops below 1 and the first seed is read from the list.
    k = std::max(1, std::min(k, n));
    std::vector<Point> seeds;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // The first k entries of the shuffled order are the seeds, hence k different items. The
    // standard does not fix the exact permutation, so the same seed may give another country with
    // another standard library.
    std::shuffle(order.begin(), order.end(), rng);
    for (int i = 0; i < k; ++i) seeds.push_back(items[order[i]]);
    std::vector<int> label(n, 0);
    // The loop runs once more than `rounds` and leaves before moving the seeds, so the labels
    // returned match the final seeds: 3 rounds mean four assignments and three moves.
    for (int round = 0; round <= rounds; ++round) {
        for (int i = 0; i < n; ++i) {
            double best = 1e300;
            for (int s = 0; s < k; ++s) {
                double dd = dist2(items[i], seeds[s]);
                if (dd < best) {
                    best = dd;
                    label[i] = s;
                }
            }
        }
        if (round == rounds) break;
        std::vector<Point> sum(k, Point{0, 0});
        std::vector<int> count(k, 0);
        for (int i = 0; i < n; ++i) {
            sum[label[i]].x += items[i].x;
            sum[label[i]].y += items[i].y;
            ++count[label[i]];
        }
        // A seed that attracted no item stays where it is, which also avoids dividing by zero.
        for (int s = 0; s < k; ++s)
            if (count[s]) seeds[s] = Point{sum[s].x / count[s], sum[s].y / count[s]};
    }
    // Renumber so that every label is used and labels follow first appearance
    // from the north-west, which keeps codes in a map-like order.
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        if (std::abs(items[a].y - items[b].y) > 1e-9) return items[a].y > items[b].y;
        return items[a].x < items[b].x;
    });
    // Numbers go out in order of first appearance: sorted labels 4, 4, 0, 2 become 0, 0, 1, 2.
    // Clusters left empty vanish, so the result has no gaps, and callers rely on that when they
    // take the largest label plus one as the count.
    std::map<int, int> renum;
    for (int i : idx)
        if (!renum.count(label[i])) renum.emplace(label[i], int(renum.size()));
    for (int& l : label) l = renum[l];
    return label;
}

// ---- Names -------------------------------------------------------------------

const char* const kFirst[] = {
    "São José",  "Santa Rita",  "Nova",          "Santo Antônio", "Bom Jesus", "Porto",       "Campo",
    "Rio",       "Serra",       "Vila",          "Lagoa",         "Barra",     "Alto",        "Passo",
    "Cachoeira", "Monte",       "Ponte",         "Cruz",          "Pedra",     "Palmeira",    "Boa Vista",
    "Conceição", "Santa Luzia", "São Francisco", "São Pedro",     "Sant'Ana",  "Olho d'Água", "Água",
    "Ribeirão",  "Morro",       "Bela Vista",    "Capela",        "Jardim",    "Riacho",      "Fazenda",
    "Itapé",     "Ibirá",       "Jacaré",        "Taquara",       "Buriti",    "Piracema",    "Itaú",
    "Guará",     "Araçá",       "Juruá",         "Caraí",         "Tapera",    "Coqueiro",    "Floresta",
    "Estrela",
};
const char* const kSecond[] = {
    "",      "Alegre", "Verde", "Bonito",  "Grande",  "Novo",     "Velho", "Branco", "Preto", "Formoso",
    "Claro", "Seco",   "Fundo", "Redondo", "Dourado", "Azul",     "Feliz", "Sereno", "Belo",  "Real",
    "Mirim", "Açu",    "Guaçu", "Mirim",   "Pequeno", "Comprido", "Torto", "Bravo",
};
const char* const kThird[] = {
    "",           "",         "",         "",           "do Sul",      "do Norte",   "de Minas",
    "da Serra",   "do Oeste", "d'Oeste",  "do Campo",   "das Flores",  "dos Campos", "do Rio",
    "da Mata",    "do Piauí", "de Goiás", "das Pedras", "do Araguaia", "do Sertão",  "da Estrela",
    "dos Índios",
};

// The array length N is deduced, so a list can grow without a count to update. The distribution
// includes both ends, hence N - 1.
template <size_t N> const char* pick(const char* const (&list)[N], std::mt19937& rng)
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Draws three parts per attempt until the name is not in `used`. How far the generator advances
// therefore depends on the names already taken.
std::string makeName(std::mt19937& rng, std::set<std::string>& used)
{
    for (int attempt = 0;; ++attempt) {
        std::string n = pick(kFirst, rng);
        std::string s = pick(kSecond, rng);
        std::string t = pick(kThird, rng);
        if (!s.empty()) n += " " + s;
        if (!t.empty()) n += " " + t;
        // Attempt 21 is the first to get a suffix, " de Cima" as it is odd, and 22 gets " de
        // Baixo".
        if (attempt > 20) n += attempt % 2 ? " de Cima" : " de Baixo";
        if (attempt > 60) n += " " + std::to_string(attempt); // never reached in practice
        // The insertion both tests the name and reserves it.
        if (used.insert(n).second) return n;
    }
}

// The check digit of a six-digit municipality code: the digits are weighted
// 1, 2, 1, 2, 1, 2 from the left, the digits of each product are summed
// (a product of 14 counts 1 + 4), and the check digit is what the sum lacks
// to reach the next multiple of ten (0 when it is one already).
char checkDigit(const std::string& six)
{
    static const int w[6] = {1, 2, 1, 2, 1, 2};
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        int p = (six[i] - '0') * w[i];
        // A product is at most 9 * 2 = 18, so tens plus units covers its digits.
        sum += p / 10 + p % 10;
    }
    // "110010" sums to 1 + 2 + 1 = 4 and gets '6'. A sum of 20 would give 10, which the outer % 10
    // turns into '0'.
    return char('0' + (10 - sum % 10) % 10);
}

} // namespace

// `cellDegrees` must be above zero, as the lattice size is divided by it. The clustering and names
// draw from `rng`; the vertex jitter depends on seed_ alone.
Geography::Geography(double cellDegrees, std::uint32_t seed) : seed_(seed)
{
    std::mt19937 rng(seed);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const Point& p : kOutline) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    d = cellDegrees;
    // The lattice starts one cell before the outline and ends more than one cell past it, so no
    // cell inside the outline lies on the lattice's border. With 2-degree cells the width of 39.1
    // gives 19 + 3 = 22 columns, from -75.9 to -31.9.
    x0 = minX - d;
    y0 = minY - d;
    cols = int((maxX - minX) / d) + 3;
    rows = int((maxY - minY) / d) + 3;
    const int cells = cols * rows;
    cellState.assign(cells, -1);
    cellMuni.assign(cells, -1);

    // States: nearest centre, distances divided by the square root of the
    // state's area so that each state gets about its share of the cells.
    std::vector<double> weight;
    for (const auto& s : kStates) weight.push_back(std::sqrt(s.area));
    for (int c = 0; c < cells; ++c) {
        Point p = cellCentre(c);
        if (!inside(kOutline, p)) continue;
        double best = 1e300;
        int bestState = 0;
        for (size_t s = 0; s < kStates.size(); ++s) {
            // Goiás weighs about 583 and Distrito Federal about 76, so between these two a cell
            // goes to the latter only when it is about 7.7 times nearer to its centre.
            double dd = std::sqrt(dist2(p, Point{kStates[s].lon, kStates[s].lat})) / weight[s];
            if (dd < best) {
                best = dd;
                bestState = int(s);
            }
        }
        cellState[c] = bestState;
    }

    // Municipalities, microregions and mesoregions of each state.
    for (size_t s = 0; s < kStates.size(); ++s) {
        const StateInfo& st = kStates[s];
        std::vector<int> stateCells;
        std::vector<Point> pts;
        for (int c = 0; c < cells; ++c)
            if (cellState[c] == int(s)) {
                stateCells.push_back(c);
                pts.push_back(cellCentre(c));
            }
        // On a coarse lattice a small state may win no cell. It then gets no municipalities or
        // regions, and clustering is never called on an empty list.
        if (stateCells.empty()) continue;
        std::vector<int> label = cluster(pts, st.municipalities, rng, 3);
        // Can be fewer than st.municipalities when the state has fewer cells than that or a
        // cluster ended up empty.
        const int nMuni = *std::max_element(label.begin(), label.end()) + 1;
        // A state's municipalities sit together in `munis`: label i is munis[firstMuni + i], and
        // `centres` and `microOf` below use the same i.
        const int firstMuni = int(munis.size());
        munis.resize(munis.size() + nMuni);
        for (size_t i = 0; i < stateCells.size(); ++i) {
            int m = firstMuni + label[i];
            cellMuni[stateCells[i]] = m;
            munis[m].cells.push_back(stateCells[i]);
        }
        std::vector<Point> centres;
        for (int m = firstMuni; m < firstMuni + nMuni; ++m) {
            Municipality& mu = munis[m];
            mu.state = int(s);
            double sx = 0, sy = 0;
            for (int c : mu.cells) {
                Point p = cellCentre(c);
                sx += p.x;
                sy += p.y;
                mu.areaKm2 += cellAreaKm2(c);
            }
            mu.centre = Point{sx / mu.cells.size(), sy / mu.cells.size()};
            centres.push_back(mu.centre);
        }
        // The capital: the municipality nearest the state's centre.
        int capital = firstMuni;
        double best = 1e300;
        for (int m = firstMuni; m < firstMuni + nMuni; ++m) {
            double dd = dist2(munis[m].centre, Point{st.lon, st.lat});
            if (dd < best) {
                best = dd;
                capital = m;
            }
        }
        // Exactly one municipality is marked per state that has cells; it alone takes st.capital
        // as its name below.
        munis[capital].capital = true;

        // Microregions of about ten municipalities, mesoregions of about four
        // microregions.
        int nMicro = std::max(1, int(std::lround(nMuni / 10.0)));
        std::vector<int> microOf = cluster(centres, nMicro, rng, 4);
        nMicro = *std::max_element(microOf.begin(), microOf.end()) + 1;
        std::vector<Point> microCentres(nMicro, Point{0, 0});
        std::vector<int> microCount(nMicro, 0);
        for (int i = 0; i < nMuni; ++i) {
            microCentres[microOf[i]].x += centres[i].x;
            microCentres[microOf[i]].y += centres[i].y;
            ++microCount[microOf[i]];
        }
        // Labels have no gaps, so no count is zero here. The centre is the plain mean of the
        // municipalities' centres, whatever their areas.
        for (int k = 0; k < nMicro; ++k)
            microCentres[k] = Point{microCentres[k].x / microCount[k], microCentres[k].y / microCount[k]};
        // 645 municipalities ask for lround(64.5) = 65 microregions and those for lround(16.25) =
        // 16 mesoregions. A state with a single municipality rounds to 0 and is raised to 1.
        int nMeso = std::max(1, int(std::lround(nMicro / 4.0)));
        std::vector<int> mesoOf = cluster(microCentres, nMeso, rng, 4);
        nMeso = *std::max_element(mesoOf.begin(), mesoOf.end()) + 1;

        std::set<std::string> used;
        // Reserved before any name is drawn, so no microregion or other municipality of the state
        // can take the capital's name. The set is new for each state, so names may repeat between
        // states.
        used.insert(st.capital);
        const int firstMeso = int(mesos.size());
        for (int k = 0; k < nMeso; ++k) {
            char code[32];
            std::snprintf(code, sizeof code, "%02d%02d", st.code, k + 1);
            mesos.push_back(Region{int(s), code, std::string(pick(kFirst, rng)) + " " + st.name});
            // Mesoregion names follow the "Norte Goiano" habit loosely.
            static const char* const dirs[] = {"Norte",    "Sul",      "Leste",    "Oeste",  "Centro",
                                               "Noroeste", "Nordeste", "Sudoeste", "Sudeste"};
            // The tenth mesoregion (k = 9) starts over with a number: "Norte 2 de ...".
            mesos.back().name =
                std::string(dirs[k % 9]) + (k >= 9 ? " " + std::to_string(k / 9 + 1) : "") + " de " + st.name;
        }
        const int firstMicro = int(micros.size());
        for (int k = 0; k < nMicro; ++k) {
            char code[32];
            std::snprintf(code, sizeof code, "%02d%03d", st.code, k + 1);
            micros.push_back(Region{int(s), code, makeName(rng, used)});
        }
        // Municipality codes in a north-west to south-east order, as the
        // cluster labels come.
        for (int i = 0; i < nMuni; ++i) {
            Municipality& mu = munis[firstMuni + i];
            mu.micro = firstMicro + microOf[i];
            // Found through the microregion, so a microregion never straddles two mesoregions.
            mu.meso = firstMeso + mesoOf[microOf[i]];
            char six[32];
            // The number must stay within four digits, as checkDigit reads exactly six characters.
            // The largest state asks for 853 municipalities, whose last number is 8530; a
            // thousandth would need five digits.
            std::snprintf(six, sizeof six, "%02d%04d", st.code, (i + 1) * 10);
            mu.code7 = std::string(six) + checkDigit(six);
            mu.name = mu.capital ? std::string(st.capital) : makeName(rng, used);
        }
    }
}

// A pure function of i, j and the seed: the cells around a vertex get identical coordinates
// however often and in whatever order they ask, which keeps shared borders free of gaps.
Point Geography::vertex(int i, int j) const
{
    std::uint32_t h = hash32(std::uint32_t(i) * 73856093U ^ std::uint32_t(j) * 19349663U ^ seed_);
    // The low 16 bits move x and the high 16 move y, each by at most 0.275 of a cell. Neighbouring
    // vertices in a row thus stay at least 0.45 of a cell apart and keep their order.
    double jx = ((h & 0xFFFF) / 65535.0 - 0.5) * 0.55 * d;
    double jy = ((h >> 16) / 65535.0 - 0.5) * 0.55 * d;
    return Point{x0 + i * d + jx, y0 + j * d + jy};
}

// Cells are numbered row by row from the south-west corner. The centre ignores the jitter of the
// vertices.
Point Geography::cellCentre(int cell) const
{
    int i = cell % cols, j = cell / cols;
    return Point{x0 + (i + 0.5) * d, y0 + (j + 0.5) * d};
}

// Area of the unjittered cell at 111.32 km per degree, narrowed by the cosine of the latitude: a
// 0.1-degree cell on the equator has about 124 km². It differs slightly from the area of the drawn
// polygon.
double Geography::cellAreaKm2(int cell) const
{
    Point c = cellCentre(cell);
    return d * d * 111.32 * 111.32 * std::cos(c.y * M_PI / 180.0);
}

Polygon Geography::outline(const std::vector<int>& cellsOfLabel, const std::vector<int>& labelOf) const
{
    // Boundary edges, each cell's edges taken clockwise: top (D->C), right
    // (C->B), bottom (B->A), left (A->D). An edge is on the boundary when
    // the neighbour across it has another label.
    auto vid = [&](int i, int j) { return std::int64_t(j) * (cols + 1) + i; };
    // Maps each boundary edge's start vertex to its end. Two edges can leave one vertex where
    // cells of the label touch only at a corner, hence the multimap. Vertex rows are cols + 1
    // wide, so vertex ids are not cell numbers.
    std::unordered_multimap<std::int64_t, std::int64_t> next;
    int label = labelOf[cellsOfLabel.front()];
    // Beyond the lattice counts as another label, which closes the outline there. The range check
    // has to come first: i = -1 would otherwise read the last cell of the row below.
    auto other = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= cols || j >= rows) return true;
        return labelOf[j * cols + i] != label;
    };
    for (int c : cellsOfLabel) {
        int i = c % cols, j = c / cols;
        if (other(i, j + 1)) next.emplace(vid(i, j + 1), vid(i + 1, j + 1));
        if (other(i + 1, j)) next.emplace(vid(i + 1, j + 1), vid(i + 1, j));
        if (other(i, j - 1)) next.emplace(vid(i + 1, j), vid(i, j));
        if (other(i - 1, j)) next.emplace(vid(i, j), vid(i, j + 1));
    }
    Polygon poly;
    while (!next.empty()) {
        // Each pass takes any remaining edge and follows the chain, erasing edges as it goes,
        // until it is back at the start; leftover edges form further rings. The label lies to the
        // right of each edge, so holes come out counterclockwise. The order of the rings is
        // unspecified.
        auto it = next.begin();
        std::int64_t start = it->first;
        std::int64_t cur = start;
        Ring ring;
        for (;;) {
            auto e = next.find(cur);
            if (e == next.end()) break;
            std::int64_t to = e->second;
            next.erase(e);
            ring.push_back(vertex(int(cur % (cols + 1)), int(cur / (cols + 1))));
            cur = to;
            if (cur == start) break;
        }
        if (ring.size() >= 3) {
            // Repeats the first point, because polygonArea pairs only consecutive points and would
            // otherwise miss the closing edge.
            ring.push_back(ring.front());
            poly.push_back(std::move(ring));
        }
    }
    return poly;
}

// Half 0 is the western one, any other value the eastern. Both use the same midpoints m1 (bottom)
// and m2 (top), so they meet exactly, and since the midpoints lie on the cell's straight edges the
// pair covers the cell.
Polygon Geography::halfCell(int cell, int half) const
{
    int i = cell % cols, j = cell / cols;
    Point a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), dd = vertex(i, j + 1);
    Point m1{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Point m2{(dd.x + c.x) / 2, (dd.y + c.y) / 2};
    Ring r = half == 0 ? Ring{dd, m2, m1, a, dd} : Ring{m2, c, b, m1, m2};
    return Polygon{r};
}

// Rings must be closed. The unit square taken clockwise sums to -2 and returns 1; counterclockwise
// holes, as outline() makes them, subtract from the total.
double polygonArea(const Polygon& p)
{
    double a = 0;
    for (const Ring& r : p)
        for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    return -a / 2; // clockwise positive
}

} // namespace demo
