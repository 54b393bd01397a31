/*
 * Fills a Firebird catalogue with made-up coins for the benchmarks. fillCoins first gives each
 * lookup table kCodes entries, using one execute block per table. It then runs the kFillCoins
 * block again and again; each call inserts a chunk of coins and three history rows for each coin.
 * The block's offs parameter carries the running count, so the values derived from j carry on
 * across chunks instead of starting over at zero.
 */
#include "coincatalogue.h"

#include "data/db/fbclient.h"

#include <QStringList>

#include <iostream>

namespace tal::bench {

namespace {

// Each of these fifteen tables gets kCodes rows named 'Entrada 1' to 'Entrada 20', with id 0 given
// to the insert. The coin block stores codes in the same 1..20 range in its cod_* columns.
const QStringList kLookupTables{
    QStringLiteral("epoca"),
    QStringLiteral("formato"),
    QStringLiteral("material"),
    QStringLiteral("estado"),
    QStringLiteral("pais"),
    QStringLiteral("complemento"),
    QStringLiteral("coleccao"),
    QStringLiteral("situacao"),
    QStringLiteral("local_aquisicao"),
    QStringLiteral("moeda_utilizada"),
    QStringLiteral("localizacao"),
    QStringLiteral("codigo_pessoal"),
    QStringLiteral("cor"),
    QStringLiteral("valor_cunhagem"),
    QStringLiteral("moeda_cunhagem"),
};

// Codes and lookup keys run 1..20; one coin in ten carries notes; all texts are ASCII.
const QString kFillCoins = QStringLiteral(
    "execute block (n integer = ?, offs integer = ?, pics varchar(200) = ?) as\n"
    "declare i integer = 0;\n"
    "declare j integer;\n"
    "declare c integer;\n"
    "declare mid integer;\n"
    "begin\n"
    "  while (i < n) do\n"
    "  begin\n"
    "    j = offs + i;\n"
    "    c = mod(j, 20) + 1;\n"
    "    insert into moeda (id, descricao_moeda, cor, cod_universal, cod_pessoal, ano, cod_epoca, cod_formato,\n"
    "      cod_dimensao, peso, espessura, metal, cod_estado, cod_pais, cod_complemento, cod_coleccao,\n"
    "      cod_local_aquisicao, data_aquisicao, cod_situacao, localizacao_moeda, valor_compra, cod_moeda_compra,\n"
    "      valor_venda, cod_moeda_venda, valor_comercial, cod_moeda_comercial, valor_cunhagem,\n"
    "      nome_valores_cunhagem, despesas_envio, obs, dimensao, foto_frente, foto_verso, num_cod_pessoal)\n"
    "    values (0, 'Moeda ' || :j || ' de 100 escudos comemorativa', :c, 'KM# ' || (100 + mod(:j, 9000)), :c,\n"
    "      1900 + mod(:j, 120), :c, :c, null, (3 + mod(:j, 20)) || ',5 g', '1,' || mod(:j, 9) || ' mm', :c, :c,\n"
    "      :c, :c, :c, :c, null, :c, :c, 0.5 + mod(:j, 300), :c, null, null, 1.25 + mod(:j, 500), :c, :c, :c,\n"
    "      iif(mod(:j, 7) = 0, 2.5, null), iif(mod(:j, 10) = 0, 'Observacoes sobre a moeda ' || :j, null),\n"
    "      (15 + mod(:j, 25)) || ' mm', :pics || '/' || :c || 'MF.jpg',\n"
    "      :pics || '/' || :c || 'MV.jpg', :j / 20 + 1)\n"
    "    returning id into :mid;\n"
    "    insert into historico_moeda (id, cod_moeda, local_aquisicao, data_aquisicao, cod_situacao,\n"
    "      localizacao_moeda, valor_compra, moeda_compra, valor_venda, moeda_venda, valor_comercial, qtd,\n"
    "      cod_estado, moeda_valor_comercial)\n"
    "    values (0, :mid, :c, dateadd(mod(:j, 3650) day to date '2000-01-01'), :c, :c, 1.5 + mod(:j, 100), :c,\n"
    "      null, null, 2.5 + mod(:j, 100), 1, :c, :c);\n"
    "    insert into historico_moeda (id, cod_moeda, local_aquisicao, data_aquisicao, cod_situacao,\n"
    "      localizacao_moeda, valor_compra, moeda_compra, valor_venda, moeda_venda, valor_comercial, qtd,\n"
    "      cod_estado, moeda_valor_comercial)\n"
    "    values (0, :mid, mod(:j + 3, 20) + 1, dateadd(mod(:j, 3650) + 30 day to date '2000-01-01'), :c, :c,\n"
    "      4 + mod(:j, 50), :c, 6 + mod(:j, 50), :c, 5 + mod(:j, 70), 2, :c, :c);\n"
    "    insert into historico_moeda (id, cod_moeda, local_aquisicao, data_aquisicao, cod_situacao,\n"
    "      localizacao_moeda, valor_compra, moeda_compra, valor_venda, moeda_venda, valor_comercial, qtd,\n"
    "      cod_estado, moeda_valor_comercial)\n"
    "    values (0, :mid, mod(:j + 7, 20) + 1, null, :c, :c, null, null, null, null, 10 + mod(:j, 30), 1, :c,\n"
    "      :c);\n"
    "    i = i + 1;\n"
    "  end\n"
    "end");

// Coins per call of the execute block. With n = 120000 the loop runs chunks of 50000, 50000 and
// 20000 at offsets 0, 50000 and 100000, so j covers 0..119999 with no repeats.
constexpr int kFillChunk = 50000;

} // namespace

void fillCoins(const QString &path, int n, const QString &photos)
{
    db::Connection connection;
    connection.setDatabase(path);
    for (const QString &table : kLookupTables)
        connection.execute(QStringLiteral("execute block (n integer = ?) as declare i integer = 0; begin "
                                          "while (i < n) do begin insert into ") +
                               table +
                               QStringLiteral(" (id, descricao) values (0, 'Entrada ' || (:i + 1)); i = i + 1; "
                                              "end end"),
                           {kCodes});
    for (int done = 0; done < n;) {
        // min holds the last chunk to what remains. An n of zero or less skips the loop, so no
        // coins are inserted, though the lookup tables are still filled.
        const int chunk = std::min(kFillChunk, n - done);
        // Inside the block j = offs + i. For j = 45 the coin gets c = 45 mod 20 + 1 = 6, year 1900
        // + 45 = 1945, photo names built from 6, and num_cod_pessoal = 45 / 20 + 1 = 3. Coins 5,
        // 25 and 45 share code 6 and get numbers 1, 2 and 3.
        connection.execute(kFillCoins, {chunk, done, photos});
        done += chunk;
        // Progress is shown only when more than one chunk is needed. The carriage return rewrites
        // the same stderr line, and the endl after the loop ends it.
        if (n > kFillChunk)
            std::cerr << "  filled " << done << " / " << n << " coins\r" << std::flush;
    }
    if (n > kFillChunk)
        std::cerr << std::endl;
}

} // namespace tal::bench
