#include <Eigen/Dense>

#include <random>

#include "network/conservation_pools.h"
#include "network_fixture.h"

namespace {

using Matrix = Eigen::MatrixXd;

// The relations of a network given as S [reaction][compound] (0-based), as rows over compounds.
Matrix relations(const Matrix& S, int& rank) {
  const int n1 = static_cast<int>(S.rows()), n2 = static_cast<int>(S.cols());
  const int n = std::max(n1, n2);
  WorkMatrix A(n), C(n);
  for (int c = 0; c < n2; ++c)
    for (int r = 0; r < n1; ++r) A.at(c + 1, r + 1) = static_cast<float>(S(r, c));
  std::vector<int> perm;
  rank = EliminateStoichiometry(A, C, n, n, perm);
  std::vector<int> rows;
  for (int p = rank + 1; p <= n; ++p)
    if (perm[p] <= n2) rows.push_back(p);
  Matrix R(static_cast<int>(rows.size()), n2);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    for (int c = 0; c < n2; ++c) R(i, c) = C.at(rows[i], c + 1);
  return R;
}

int rankOf(const Matrix& M) {
  Eigen::FullPivLU<Matrix> lu(M);
  lu.setThreshold(1e-6);
  return static_cast<int>(lu.rank());
}

TEST(ConservationPools, EnzymeMechanismKeepsTotalEnzymeAndTotalSubstrate) {
  // E + S -> ES, ES -> E + S, ES -> E + P over E, S, ES, P.
  Matrix S(3, 4);
  S << -1, -1, 1, 0, 1, 1, -1, 0, 1, 0, -1, 1;
  int rank = 0;
  const Matrix R = relations(S, rank);
  EXPECT_EQ(rank, 2);
  ASSERT_EQ(R.rows(), 2);
  Matrix expected(2, 4);
  expected << 1, 0, 1, 0, 0, 1, 1, 1;
  EXPECT_EQ(rankOf(R), 2);
  Matrix both(4, 4);
  both << R, expected;
  EXPECT_EQ(rankOf(both), 2);  // the same span
}

TEST(ConservationPools, RandomNetworksGiveTheRankAndTheLeftNullSpace) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    const int n1 = 1 + static_cast<int>(random() % 12), n2 = 2 + static_cast<int>(random() % 12);
    Matrix S = Matrix::Zero(n1, n2);
    for (int r = 0; r < n1; ++r)
      for (int c = 0; c < n2; ++c)
        if (random() % 3 == 0) S(r, c) = static_cast<int>(random() % 5) - 2;
    int rank = 0;
    const Matrix R = relations(S, rank);
    SCOPED_TRACE(seed);
    EXPECT_EQ(rank, rankOf(S));
    ASSERT_EQ(R.rows(), n2 - rank);
    if (R.rows() == 0) continue;
    EXPECT_LT((S * R.transpose()).cwiseAbs().maxCoeff(), 1e-4);  // each relation is conserved
    EXPECT_EQ(rankOf(R), n2 - rank);                             // and together they span it
  }
}

TEST(ConservationPools, APivotInTheLastColumnCounts) {
  // An empty reaction and A -> B: the only pivot sits in the last column.
  Matrix S(2, 2);
  S << 0, 0, -1, 1;
  int rank = 0;
  const Matrix R = relations(S, rank);
  EXPECT_EQ(rank, 1);
  ASSERT_EQ(R.rows(), 1);
  EXPECT_NEAR(R(0, 0), R(0, 1), 1e-6);
}

TEST(ConservationPools, PivotAndEliminationTolerances) {
  WorkMatrix A(2), C(2);
  A.at(1, 1) = 1e-6f;
  A.at(2, 1) = 1e-6f;
  std::vector<int> perm;
  EXPECT_EQ(EliminateStoichiometry(A, C, 2, 2, perm), 0);  // 1e-6 is not a pivot
  WorkMatrix B(2), D(2);
  B.at(1, 1) = 1.0f;
  B.at(2, 1) = 2e-6f;
  EXPECT_EQ(EliminateStoichiometry(B, D, 2, 2, perm), 1);  // a small entry below a pivot is eliminated
  EXPECT_FLOAT_EQ(D.at(2, 1), -2e-6f);
}

}  // namespace
