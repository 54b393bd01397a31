/*
 * Holds the coin and banknote sheets as function-local statics, each built once by a lambda on
 * first call and returned by const reference for the program's lifetime. The field helpers turn
 * literals into ItemField values. lookupStatement joins a lookup's select prefix and table and
 * orders the result by its text. The layout code expects every row to be non-empty and
 * rowsBesidePhotos to be no more than the row count.
 */
#include "itemkind.h"

namespace tal {

using namespace Qt::StringLiterals;

namespace {

// Labels go through UTF-8 because they carry accents ("Época"). Object, column and lookup names
// are ASCII and go through Latin-1.
ItemField field(const char *label, const char *name, const QString &column, const char *lookup, int width,
                bool readOnly = false)
{
    // The braced values follow ItemField's member order: label, objectName, field, lookup, width,
    // readOnly.
    return {QString::fromUtf8(label), QString::fromLatin1(name), column, QString::fromLatin1(lookup), width, readOnly};
}

// The overload for literal columns; the QString one serves the name column, which is taken from
// the data sheet.
ItemField field(const char *label, const char *name, const char *column, const char *lookup, int width,
                bool readOnly = false)
{
    return field(label, name, QString::fromLatin1(column), lookup, width, readOnly);
}

} // namespace

QString lookupStatement(const ItemLookup &lookup)
{
    // Qpais gives "Select * from pais\norder by descricao".
    return QString::fromLatin1(lookup.select) + QString::fromLatin1(lookup.table) + u"\norder by descricao"_s;
}

const ItemKind &coinKind()
{
    // A function-local static is initialised once, even with concurrent first calls, so both
    // builders can be called from anywhere.
    static const ItemKind kind = [] {
        ItemKind k;
        // Designated initialisers must follow ItemTable's declaration order.
        k.data = {
            .table = u"moeda"_s,
            .query = u"Qmoeda"_s,
            .historyTable = u"historico_moeda"_s,
            .historyQuery = u"Qhistorico_moeda"_s,
            .historyLink = u"COD_MOEDA"_s,
            .name = u"DESCRICAO_MOEDA"_s,
            .location = u"LOCALIZACAO_MOEDA"_s,
            .currencies = {u"MOEDA_COMPRA"_s, u"MOEDA_VENDA"_s, u"MOEDA_VALOR_COMERCIAL"_s},
            .numberingTrigger = u"MOEDA_NUM_COD_PESSOAL"_s,
            .frontCode = u"MF"_s,
            .backCode = u"MV"_s,
        };
        // The screen is filled after the data because its first row reads k.data.name. Five of its
        // eight rows stand beside the side-by-side photos, and the last three run full width below
        // them.
        k.screen = {
            .formName = u"Fmoeda"_s,
            .noun = u"Moeda"_s,
            .banner = u"banner_moedas"_s,
            .deleteRefusal = u"Atenção para poder eliminar esta ficha da moeda terá primeiro de eliminar os dados do "
                             u"quadro abaixo \"Dados da Moeda\" !!"_s,
            .historyWithoutItem = u"Atenção para poder guardar os dados do quadro \"Dados da Moeda\" terá primeiro de "
                                  u"criar a ficha da moeda !!"_s,
            .clientSize = QSize(914, 620),
            .rows =
                {
                    {field("Moeda", "cxTextEdit6", "ID", "", 44, true), field("", "cxTextEdit1", k.data.name, "", 477)},
                    {field("Cor", "cxDBLookupComboBox7", "COR", "Qcor", 130),
                     field("Formato", "cxDBLookupComboBox2", "COD_FORMATO", "Qformato", 332)},
                    {field("Ano", "cxDBTextEdit1", "ANO", "", 130),
                     field("Época", "cxDBLookupComboBox1", "COD_EPOCA", "Qepoca", 332)},
                    {field("Cod. Pessoal", "cxDBLookupComboBox3", "COD_PESSOAL", "Qcodigo_pessoal", 130),
                     field("", "cxDBTextEdit5", "NUM_COD_PESSOAL", "", 54, true),
                     field("Cod. Universal", "cxTextEdit8", "COD_UNIVERSAL", "", 245)},
                    {field("Peso", "cxTextEdit3", "PESO", "", 122),
                     field("Espessura", "cxTextEdit4", "ESPESSURA", "", 122),
                     field("Dimensão", "cxTextEdit2", "DIMENSAO", "", 141)},
                    {field("Material", "cxDBLookupComboBox8", "METAL", "Qmetal", 294),
                     field("País", "cxDBLookupComboBox4", "COD_PAIS", "Qpais", 141),
                     field("Colecção", "cxDBLookupComboBox5", "COD_COLECCAO", "Qcoleccao", 253)},
                    {field("Complemento", "cxDBLookupComboBox6", "COD_COMPLEMENTO", "Qcomplemento", 793)},
                    {field("Valor Cunhagem", "cxDBLookupComboBox9", "VALOR_CUNHAGEM", "Qvalor_cunhagem", 192),
                     field("Moeda de Cunhagem", "cxDBLookupComboBox10", "NOME_VALORES_CUNHAGEM", "Qmoeda_cunhagem",
                           463)},
                },
            .rowsBesidePhotos = 5,
            .photoArrangement = Qt::Horizontal,
            .photoBox = QSize(132, 132),
            .frontPicture = QSize(126, 116),
            .backPicture = QSize(125, 116),
            .memoWidth = 894,
        };
        return k;
    }();
    return kind;
}

const ItemKind &banknoteKind()
{
    static const ItemKind kind = [] {
        ItemKind k;
        k.data = {
            .table = u"nota"_s,
            .query = u"Qnota"_s,
            .historyTable = u"historico_nota"_s,
            .historyQuery = u"Qhistorico_nota"_s,
            .historyLink = u"COD_NOTA"_s,
            .name = u"DESCRICAO_NOTA"_s,
            .location = u"LOCALIZACAO_NOTA"_s,
            .currencies = {u"NOTA_COMPRA"_s, u"NOTA_VENDA"_s, u"NOTA_VALOR_COMERCIAL"_s},
            .numberingTrigger = u"NOTA_NUM_COD_PESSOAL"_s,
            .frontCode = u"NF"_s,
            .backCode = u"NV"_s,
        };
        // All eight rows stand beside the stacked 274×120 photo boxes, so no row runs below them
        // and the notes caption moves up beside the photos.
        k.screen = {
            .formName = u"Fnota"_s,
            .noun = u"Nota"_s,
            .banner = u"banner_notas"_s,
            .deleteRefusal = u"Atenção para poder eliminar esta ficha da nota terá primeiro de eliminar os dados do "
                             u"quadro abaixo \"Dados da Nota\" !!"_s,
            .historyWithoutItem = u"Atenção para poder guardar os dados do quadro \"Dados da Nota\" terá primeiro de "
                                  u"criar a ficha da nota !!"_s,
            .clientSize = QSize(914, 628),
            .rows =
                {
                    {field("Nota", "cxTextEdit6", "ID", "", 44, true), field("", "cxTextEdit1", k.data.name, "", 477)},
                    {field("Cor", "cxDBLookupComboBox7", "COR", "Qcor", 153),
                     field("Formato", "cxDBLookupComboBox2", "COD_FORMATO", "Qformato", 312)},
                    {field("Ano", "cxDBTextEdit1", "ANO", "", 153),
                     field("Época", "cxDBLookupComboBox1", "COD_EPOCA", "Qepoca", 312)},
                    {field("Cod. Pessoal", "cxDBLookupComboBox3", "COD_PESSOAL", "Qcodigo_pessoal", 130),
                     field("", "cxDBTextEdit5", "NUM_COD_PESSOAL", "", 54, true),
                     field("Cod. Universal", "cxTextEdit8", "COD_UNIVERSAL", "", 245)},
                    {field("Colecção", "cxDBLookupComboBox5", "COD_COLECCAO", "Qcoleccao", 292),
                     field("Dimensão", "cxTextEdit2", "DIMENSAO", "", 159)},
                    {field("Material", "cxDBLookupComboBox8", "METAL", "Qmetal", 294),
                     field("País", "cxDBLookupComboBox4", "COD_PAIS", "Qpais", 190)},
                    {field("Complemento", "cxDBLookupComboBox6", "COD_COMPLEMENTO", "Qcomplemento", 522)},
                    {field("Valor Cunhagem", "cxDBLookupComboBox9", "VALOR_CUNHAGEM", "Qvalor_cunhagem", 186),
                     field("Moeda de Cunhagem", "cxDBLookupComboBox10", "NOME_VALORES_CUNHAGEM", "Qmoeda_cunhagem",
                           203)},
                },
            .rowsBesidePhotos = 8,
            .photoArrangement = Qt::Vertical,
            .photoBox = QSize(274, 120),
            .frontPicture = QSize(266, 106),
            .backPicture = QSize(266, 106),
            .memoWidth = 901,
        };
        return k;
    }();
    return kind;
}

} // namespace tal
