// Synthetic geography of the demo data: a jittered lattice of small cells
// inside a rough outline of the country, grouped into states, mesoregions,
// microregions and municipalities; census sectors split the cells in two.
// Every polygon is a union of whole cells, so the levels tile each other
// exactly and share their borders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct StateInfo {
    int code;            // two digits
    const char* uf;      // abbreviation
    const char* name;    // UTF-8
    const char* word;    // folder word used in file names ("RioGrandeSul")
    double lon, lat;     // rough centre
    double area;         // km², sets the state's share of the cells
    int municipalities;  // how many municipalities the state gets
    int region;          // 1 Norte .. 5 Centro-Oeste
    const char* capital; // UTF-8
};

extern const std::vector<StateInfo> kStates;
extern const char* const kRegionNames[6];

struct Point {
    double x, y;
};
// One polygon: rings of closed point lists; outer rings clockwise.
using Ring = std::vector<Point>;
using Polygon = std::vector<Ring>;

struct Municipality {
    int state = 0;           // index in kStates
    int micro = 0, meso = 0; // indices in Geography::micros / mesos
    std::string code7;       // 7 digits with check digit
    std::string name;        // UTF-8
    std::vector<int> cells;
    double areaKm2 = 0;
    Point centre{};
    bool capital = false;
};

struct Region {
    int state = 0;
    std::string code;
    std::string name;
};

class Geography {
public:
    // `cellDegrees`: the side of a lattice cell; smaller gives more cells.
    explicit Geography(double cellDegrees, std::uint32_t seed);

    int cols = 0, rows = 0;
    double x0 = 0, y0 = 0, d = 0;
    std::vector<int> cellState; // -1 outside
    std::vector<int> cellMuni;  // -1 outside
    std::vector<Municipality> munis;
    std::vector<Region> micros, mesos;

    Point vertex(int i, int j) const; // lattice vertex, jittered
    Point cellCentre(int cell) const;
    double cellAreaKm2(int cell) const;

    // Union outline of all cells whose label (from `labelOf`) equals `label`.
    // `cellsOfLabel` lists those cells.
    Polygon outline(const std::vector<int>& cellsOfLabel, const std::vector<int>& labelOf) const;

    // The two halves of a cell (census sectors), clockwise.
    Polygon halfCell(int cell, int half) const;

private:
    std::uint32_t seed_;
};

// Shoelace area of a polygon in square degrees (clockwise outer rings give a
// positive value).
double polygonArea(const Polygon& p);

} // namespace demo
