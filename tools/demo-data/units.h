// The units of the demo data set: the municipalities with their made-up
// counts, the groups they form (mesoregions, microregions, states, regions,
// the country) and the census sectors, each with its outline, and the
// variables stored for them.
#pragma once
#include "geography.h"

#include <QString>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace demo {

// Counts and sums of one unit; a group's base is the sum of its members'.
struct Base {
    double units = 0;
    double pop = 0, urban = 0, men = 0, households = 0, area = 0;
    double young = 0, old = 0, literate = 0, adults15 = 0, incomeSum = 0;
    double water = 0, sewer = 0, garbage = 0, electric = 0, pop2000 = 0;
    double altitudeSum = 0, health = 0, schools = 0, enrolment = 0, pib = 0;
    double lonSum = 0, latSum = 0;
    void add(const Base& b)
    {
        units += b.units;
        pop += b.pop;
        urban += b.urban;
        men += b.men;
        households += b.households;
        area += b.area;
        young += b.young;
        old += b.old;
        literate += b.literate;
        adults15 += b.adults15;
        incomeSum += b.incomeSum;
        water += b.water;
        sewer += b.sewer;
        garbage += b.garbage;
        electric += b.electric;
        pop2000 += b.pop2000;
        altitudeSum += b.altitudeSum;
        health += b.health;
        schools += b.schools;
        enrolment += b.enrolment;
        pib += b.pib;
        lonSum += b.lonSum;
        latSum += b.latSum;
    }
    Base scaled(double f) const
    {
        Base b = *this;
        for (double* v : {&b.pop, &b.urban, &b.men, &b.households, &b.area, &b.young, &b.old, &b.literate,
                          &b.adults15, &b.incomeSum, &b.water, &b.sewer, &b.garbage, &b.electric, &b.pop2000,
                          &b.health, &b.schools, &b.enrolment, &b.pib})
            *v = std::round(*v * f);
        return b;
    }
};

struct Variable {
    const char* description;
    const char* unit;
    char decimals; // '0': stored in hundredths; '1': whole numbers
    char type;     // ' ' numeric, 'c' categorized, 's' not mappable
};

// The variables of the data sets, in field order.
extern const std::vector<Variable> kVariables;
extern const int kVariableCount;

// Digits of a municipality's code in the start data set and its name table.
constexpr int kStartCodeWidth = 6;

// The stored numbers of the first `count` variables of a unit.
std::vector<double> values(const Base& b, int count, std::uint32_t unitKey);

struct Unit {
    QString code, name, uf, codUf, meso, micro;
    Base base;
    Polygon shape;
};

// Every unit of the data set with its outline: the municipalities and the
// groups they make.
struct Units {
    std::vector<Unit> munis, mesos, micros, states, regions, country;
    // The municipalities named by the six digits before their check digit.
    std::vector<Unit> start;
};

// The municipalities (their counts drawn from `rng`) and their groups.
Units makeUnits(const Geography& geo, std::mt19937& rng);
// The municipalities of state `s`, in the order of `units.munis`.
std::vector<Unit> unitsOfState(const Geography& geo, const Units& units, int s);
// The census sectors of a set of municipalities: each lattice cell gives two.
std::vector<Unit> sectorUnits(const Geography& geo, const Units& units, std::uint32_t seed,
                              const std::vector<int>& muniIndices);

inline QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace demo
