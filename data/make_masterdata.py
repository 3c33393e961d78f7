#!/usr/bin/python3
"""Writes the bundled sample masterdata workbook.

    /usr/bin/python3 data/make_masterdata.py                 # data/wepz/masterdata.xlsx
    /usr/bin/python3 data/make_masterdata.py --lang zh OUT   # same data, Chinese headers

Sizes are centimetres, lengths on the equipment sheet millimetres, weights kilograms.
Every mold carries its own palette colour, so loading the sample never rewrites it.
"""
import argparse
import os

from openpyxl import Workbook
from openpyxl.styles import Font

PRODUCT_HEADERS = {
    "en": ["Seq", "Client", "Name", "MinimumStock", "MoldCount", "PartsPerCycle",
           "FootprintShape", "WeightKg", "SizeCm", "Material", "Colour"],
    "zh": ["序号", "客户", "产品名称", "最低库存数量", "模具总数", "一模出件数",
           "底面形状", "模具重量", "开模后最大尺寸", "原材料", "颜色"],
}

EQUIPMENT_HEADERS = {
    "en": ["Model", "StraightEnvelopeDiaMm", "StraightSpiderDiaMm", "StraightDeadHeightMm",
           "OffsetArmVertDiaMm", "OffsetArmSpiderDiaMm", "OffsetArmSpiderYMm",
           "OffsetArmHorzDiaMm", "OffsetArmRiserHeightMm", "MaxLoadWeightKg"],
    "zh": ["设备型号", "直臂加热室回转空间直径/mm", "直臂模盘直径/mm", "直臂无效空间高/mm",
           "L臂回转空间纵向直径/mm", "L臂模盘直径/mm", "L臂模盘Y/mm",
           "L臂回转空间横向直径/mm", "L臂增高架高/mm", "最大承载重量"],
}

# seq, client, name, min stock, mold count, parts/cycle, shape, kg, size (cm), material, colour
MOLDS = [
    (1, "Nordvann", "Water tank 500 L", 40, 4, 1, "Round", 60, "Ø85*110", "LLDPE", "#ADB4BE"),
    (2, "Nordvann", "Water tank 1000 L", 30, 3, 1, "Round", 95, "Ø110*135", "LLDPE", "#ADBDB5"),
    (3, "Nordvann", "Water tank 3000 L", 8, 2, 1, "Round", 160, "Ø165*170", "LLDPE", "#B4AEBC"),
    (4, "Kjemi AS", "Chemical tank 5000 L", 4, 1, 1, "Round", 210, "Ø190*230", "HDPE", "#BEB6AD"),
    (5, "Kjemi AS", "Drum 200 L", 60, 6, 1, "Round", 35, "Ø60*95", "HDPE", "#989EAE"),
    (6, "Agro Plast", "Cone hopper", 10, 2, 1, "Round", 110, "Ø120*140", "LLDPE", "#99ADA5"),
    (7, "Agro Plast", "Septic tank", 6, 2, 1, "Rectangle", 180, "240*130*120", "LLDPE", "#A69AAD"),
    (8, "Fjord Leisure", "Kayak", 20, 3, 1, "Rectangle", 70, "270*65*40", "LLDPE", "#AEA698"),
    (9, "Lagerhus", "Pallet", 50, 4, 1, "Rectangle", 55, "120*100*16", "HDPE", "#BEC6CB"),
    (10, "Veibygg", "Road barrier", 40, 4, 1, "Rectangle", 60, "150*50*80", "LLDPE", "#BECAC2"),
    (11, "Renhold", "Wheelie bin 240 L", 30, 6, 1, "Rectangle", 40, "73*58*107", "HDPE", "#C1BFCA"),
    (12, "Havbruk", "Fish bin", 25, 3, 2, "Rectangle", 45, "100*80*60", "PE", "#CBC5BE"),
    (13, "Fjord Leisure", "Cooler box", 35, 5, 2, "Rectangle", 25, "60*40*45", "PE", "#8D91A5"),
]

# model, straight envelope, straight spider, dead height, offset vertical envelope,
# offset spider, offset spider Y, offset horizontal envelope, risers, max load
MACHINES = [
    ("RS-3200", 3200, 2600, 1000, None, None, None, None, None, 1200),
    ("RS-3800 Twin", 3800, 3000, 1200, 3600, 2400, 1200, 3800, "300,600", 1500),
    ("LA-2600", None, None, None, 2600, 1800, 900, 2800, "250/500", 800),
]


def write(path, lang):
    wb = Workbook()
    products = wb.active
    products.title = "Products" if lang == "en" else "产品"
    products.append(PRODUCT_HEADERS[lang])
    for row in MOLDS:
        products.append(list(row))
    equipment = wb.create_sheet("Equipment" if lang == "en" else "设备")
    equipment.append(EQUIPMENT_HEADERS[lang])
    for row in MACHINES:
        equipment.append(list(row))
    for sheet in (products, equipment):
        for cell in sheet[1]:
            cell.font = Font(bold=True)
        for column in sheet.columns:
            width = max(len(str(c.value)) if c.value is not None else 0 for c in column)
            sheet.column_dimensions[column[0].column_letter].width = min(max(width + 2, 8), 40)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    wb.save(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lang", choices=["en", "zh"], default="en")
    parser.add_argument("out", nargs="?")
    args = parser.parse_args()
    out = args.out or os.path.join(os.path.dirname(os.path.abspath(__file__)), "wepz", "masterdata.xlsx")
    write(out, args.lang)


if __name__ == "__main__":
    main()
