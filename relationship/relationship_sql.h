#pragma once
// The SQL of the relationship editor and of the automatic relationship, as the accounting database
// expects it. Write-back statements bind the code and the key; the one text built at run time takes
// only a year that has been checked to be four digits.

#include <string>

#include "shell/accounting_sql.h"

namespace siops::sql {

// The grid tables (the same text on the current and on the following year's connection).
// clang-format off
inline constexpr const char* kRevenueAccounts =
    "SELECT\r\n"
    "  RECDIS.CONTA_SIOPS_2016,\r\n"
    "  RECDIS.FICHA,\r\n"
    "  RECDIS.CODRE,\r\n"
    "  RECTAB.NOMRE\r\n"
    "FROM RECDIS\r\n"
    "INNER JOIN RECTAB ON RECTAB.CODRE=RECDIS.CODRE\r\n"
    "WHERE\r\n"
    "        " SIOPS_SQL_BUDGET("RECDIS") "\r\n"
    "AND " SIOPS_SQL_NOT_9510("RECDIS") "\r\n"
    "order by RECDIS.CODRE";

inline constexpr const char* kExpenseCategories =
    "SELECT\r\n"
    "  T.CONTA_SIOPS_2016,\r\n"
    "  T.CATEC,\r\n"
    "  UPPER(T.NOME) AS NOME\r\n"
    "\r\n"
    "FROM TABCATEC AS T\r\n"
    "WHERE\r\n"
    "    (\r\n"
    "     (EXISTS (SELECT Z.CATEC FROM DESDIS Z WHERE\r\n"
    "                                              (Z.CATEC = T.CATEC)\r\n"
    "                                          AND " SIOPS_SQL_NOT_EXTRA("Z") "\r\n"
    "                                          AND " SIOPS_SQL_HEALTH("Z") "))\r\n"
    "     or\r\n"
    "     (EXISTS (SELECT Z.CATEC FROM DESPES Z\r\n"
    "                             INNER JOIN DESDIS D ON D.FICHA = Z.FICHA\r\n"
    "                                           WHERE\r\n"
    "                                              (Z.CATEC = T.CATEC)\r\n"
    "                                          AND " SIOPS_SQL_NOT_EXTRA("D") "\r\n"
    "                                          AND " SIOPS_SQL_HEALTH("D") "))\r\n"
    "     )\r\n"
    "ORDER BY T.CATEC";
// clang-format on

// The write-back: the code alone, keyed on the key column alone.
inline constexpr const char* kUpdateRevenueCode = "UPDATE RECDIS SET CONTA_SIOPS_2016 = ? WHERE FICHA = ?";
inline constexpr const char* kUpdateExpenseCode = "UPDATE TABCATEC SET CONTA_SIOPS_2016 = ? WHERE CATEC = ?";

// The automatic relationship's candidates. yy must be four digits (checked by the caller).
// clang-format off
inline std::string automaticRevenue(const std::string& yy) {
    return "SELECT    TRIM(R.CODRE) AS CODIGO,    "
           "REPLACE(TRIM(SUBSTRING(COALESCE(A.N7, '') FROM 1 FOR 13)), '.', '') AS SIOPS  "
           "FROM RECEITA_NIVEL('01.01." + yy + "','31.12." + yy + "') A " +
           " INNER JOIN RECDIS R ON R.FICHA = A.FICHA " +
           " WHERE " +
           "     " SIOPS_SQL_BUDGET("R") " " +
           " AND (A.MES <> 0) " +
           " AND " SIOPS_SQL_NOT_9510("R") " " +
           "GROUP BY R.CODRE, SUBSTRING(COALESCE(A.N7, '') FROM 1 FOR 13) ";
}

inline std::string automaticExpense(const std::string& yy) {
    return "SELECT   DISTINCT   TRIM(A.CATEC) AS CODIGO,   "
           "REPLACE((TRIM(A.CATEC)||'00'), '.', '') AS SIOPS "
           "from DESPESA_NIVEL('01.01." + yy + "','31.12." + yy + "') AS A " +
           "INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA " +
           "WHERE " +
           "    " SIOPS_SQL_NOT_EXTRA("D") " " +
           "AND " SIOPS_SQL_HEALTH("D");
}
// clang-format on

}  // namespace siops::sql
