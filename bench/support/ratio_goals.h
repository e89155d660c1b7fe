#pragma once
// The project's speed goals are ratios of two figures of the same run (the
// machine may be shared and slower or faster than another; two figures taken
// side by side move together). Benchmarks record figures by name, one per
// run, and the goals compare the medians of two of them, each divided by a
// scale (a line count, for a cost per line). print() shows every ratio beside
// its goal at the end of the program.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace eventos::bench {

class RatioGoals {
  public:
    static RatioGoals& instance() {
        static RatioGoals goals;
        return goals;
    }

    void record(const std::string& figure, double value) { figures_[figure].push_back(value); }

    // (numerator / numeratorScale) / (denominator / denominatorScale) <= maxRatio.
    void goal(const std::string& what, const std::string& numerator, double numeratorScale,
              const std::string& denominator, double denominatorScale, double maxRatio) {
        goals_.push_back(
            {what, numerator, numeratorScale, denominator, denominatorScale, maxRatio});
    }
    // A ratio shown among the goals for comparison (a floor's own), with no goal of its own.
    void show(const std::string& what, const std::string& numerator, double numeratorScale,
              const std::string& denominator, double denominatorScale) {
        goals_.push_back({what, numerator, numeratorScale, denominator, denominatorScale, -1});
    }
    void goal(const std::string& what, const std::string& numerator, const std::string& denominator,
              double maxRatio) {
        goal(what, numerator, 1, denominator, 1, maxRatio);
    }

    static double median(std::vector<double> v) {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    // Returns false when a goal was missed or has no figures.
    bool print() const {
        bool met = true;
        std::printf("\nMetas (medianas das rodadas desta execução):\n");
        for (const Goal& g : goals_) {
            const auto n = figures_.find(g.numerator);
            const auto d = figures_.find(g.denominator);
            if (n == figures_.end() || d == figures_.end() || median(d->second) <= 0) {
                std::printf("  %-58s sem resultado\n", g.what.c_str());
                met = met && g.maxRatio < 0;
                continue;
            }
            const double num = median(n->second), den = median(d->second);
            const double ratio = (num / g.numeratorScale) / (den / g.denominatorScale);
            if (g.maxRatio < 0) {
                std::printf("  %-58s %10.4g / %-10.4g ratio %5.2f  (sem meta)\n", g.what.c_str(),
                            num, den, ratio);
                continue;
            }
            const bool ok = ratio <= g.maxRatio;
            met = met && ok;
            std::printf("  %-58s %10.4g / %-10.4g ratio %5.2f  meta <= %.2f: %s\n", g.what.c_str(),
                        num, den, ratio, g.maxRatio, ok ? "atingida" : "NÃO atingida");
        }
        return met;
    }

  private:
    struct Goal {
        std::string what, numerator;
        double numeratorScale;
        std::string denominator;
        double denominatorScale, maxRatio;
    };
    std::map<std::string, std::vector<double>> figures_;
    std::vector<Goal> goals_;
};

} // namespace eventos::bench
