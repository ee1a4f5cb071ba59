#!/usr/bin/env python3
"""Writes src/encoding/common_characters.cpp: the codes, in each code page a
book may be mistaken for, of the characters that fill most of a text, with
how common each is.

A text of a few characters fits several code pages; read in the right one
it is mostly common characters, read in a wrong one mostly rare ones. The
lists below are the commonest characters of each script, commonest first:
about two thousand hanzi of modern Chinese (the first 100 fill some two
fifths of a text, the first 500 three quarters, the next 500 a tenth
more), their traditional forms made with opencc's s2t, each as common as
the form it came from, and the Hangul syllables and kanji that everyday
Korean and Japanese text and software use most, all of one rank. Run
again after changing a list:

    python3 scripts/common-characters.py > src/encoding/common_characters.cpp
"""
import subprocess
import sys

SIMPLIFIED = """
的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然
没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二
理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信
北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提
感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让
认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步
完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢未凡造切钱德拉观越织装影低持音布复容须际商验断矿千委素备省列习响
约支般史劳团酸历克除消构府称准精值号率族维划选标存效斯查型按格养易置层片始专状育厂识适属圆包火调县局照参细引铁价严首底液
官随病苏失尔讲配黄推显谈罪艺席含企密批营示设器据类取则节组需改图单例证段且级具确志根整集压增规线导形况广收离议较群角速采
质阶温积热项防举球氧势落木帮轮破亚围注材排供河态封另施减树溶止案均固叶鱼波视仅费紧左章早朝害续试食充兵源判护足某练差致板
田降黑犯负击范继兴似余坚曲输修故够送笔船占右财富春职汉画巴虽杂飞检吸助升阳互初创抗考投坏策古径换跑钢曾端责站简述副尽帝射
草冲承独令限阿宣环双超微控州良轴找否纪益依优顶础载倒房突坐粉敌略客袁冷胜绝析块剂测丝协诉念陈仍罗盐友洋错苦夜刑移频逐靠混
母短皮终聚汽村云哪既距卫停烈央察烧迅境若印洲刻括激孔搞室待核校散侵吧甲游久菜味旧模湖货损预阻毫普稳乙妈植扩银挥酒守拿序纸
医缺雨吗针刘啊急唱误训愿审附获茶鲜粮斤孩脱硫肥善龙演渐血欢械掌歌沙刚攻谓盾讨晚粒乱燃矛乎杀药宁鲁贵钟煤读班伯香介迫句丰培
握兰担弦蛋沉假穿执答乐谁顺烟缩征脸喜松脚困异免背星福买染井概慢怕磁倍祖皇促静补评翻肉践尼衣宽扬棉希伤操垂秋宜氢套督振架亮
末宪庆编牛触映雷销诗座居抓裂胞呼娘景威绿晶厚盟衡鸡孙延危胶屋乡临陆顾掉呀灯岁措束耐剧玉赵跳哥季课凯胡额款绍卷齐伟蒸殖永宗
苗川炉岩弱零杨奏沿露杆探滑镇饭浓航怀赶库夺伊灵税途灭赛归召鼓播盘裁险康唯录菌纯借糖盖横符私努堂域枪润幅哈竟熟虫泽脑壤碳欧
遍侧寨敢彻虑斜薄庭纳弹饲伸折麦湿暗荷瓦塞床筑恶户访塔奇透梁刀旋迹卡氯遇份毒泥退洗摆灰彩卖耗夏择忙铜献硬予繁圈雪函亦抽篇阵
阴丁尺追堆雄迎泛爸楼避谋吨野猪旗累偏典馆索秦脂潮爷豆忽托惊塑遗愈朱替纤粗倾尚痛楚谢奋购磨君池旁碎骨监捕弟暴割贯殊释词亡壁
顿宝午尘闻揭炮残冬桥妇警综招吴付浮遭徐您摇谷赞箱隔订男吹园纷唐败宋玻巨耕坦荣闭湾键驻锅救恩剥凝碱齿截炼麻纺禁废盛版缓净睛
昌婚涉筒嘴插岸朗庄街藏姑贸腐奴啦惯乘伙恢匀纱扎辩耳彪臣亿璃抵脉秀萨俄网舞店喷纵寸汗挂洪贺闪柬爆烯津稻墙软勇像滚厘蒙芳肯坡
柱荡腿仪旅尾轧冰贡登黎削钻勒逃障氨郭峰币港伏轨亩毕擦莫刺浪秘援株健售股岛甘泡睡童铸汤阀休汇舍牧绕炸哲磷绩朋淡尖启陷柴呈徒
颜泪稍忘泵蓝拖洞授镜辛壮锋贫虚弯摩泰幼廷尊窗纲弄隶疑氏宫姐震瑞怪尤琴循描膜违夹腰缘珠穷森枝竹沟催绳忆邦剩幸浆栏拥牙贮礼滤
钠纹罢拍咱喊袖埃勤罚焦潜伍墨欲缝姓刊饱仿奖铝鬼丽跨默挖链扫喝袋炭污幕诸弧励梅奶洁灾舟鉴苯讼抱毁懂寒智埔寄届跃渡挑丹艰贝碰
拔爹戴码梦芽熔赤渔哭敬颗奔铅仲虎稀妹乏珍申桌遵允隆螺仓魏锐晓氮兼隐碍赫拨忠肃缸牵抢博巧壳兄杜讯诚碧祥柯页巡矩悲灌龄伦票寻
桂铺圣恐恰郑趣抬荒腾贴柔滴猛阔辆妻填撤储签闹扰紫砂递戏吊陶伐喂疗瓶婆抚臂摸忍虾蜡邻胸巩挤偶弃槽劲乳邓吉仁烂砖租乌舰伴瓜浅
丙暂燥橡柳迷暖牌秧胆详簧踏瓷谱呆宾糊洛辉愤竞隙怒粘乃绪肩籍敏涂熙皆侦悬掘享纠醒狂锁淀恨牲霸爬赏逆玩陵祝秒浙貌役彼悉鸭趋凤
晨畜辈秩卵署梯炎滩棋驱筛峡冒啥寿译浸泉帽迟硅疆贷漏稿冠嫩胁芯牢叛蚀奥鸣岭羊凭串塘绘酵融盆锡庙筹冻辅摄袭筋拒僚旱钾鸟漆沈眉
疏添棒穗硝韩逼扭侨凉挺碗栽炒杯患馏劝豪辽勃鸿旦吏拜狗埋辊掩饮搬骂辞勾扣估蒋绒雾丈朵姆拟宇辑陕雕偿蓄崇剪倡厅咬驶薯刷斥番赋
奉佛浇漫曼扇钙桃扶仔返俗亏腔鞋棱覆框悄叔撞骗勘旺沸孤吐孟渠屈疾妙惜仰狠胀谐抛霉桑岗嘛衰盗渗脏赖涌甜曹阅肌哩厉烃纬毅昨伪症
煮叹钉搭茎笼酷偷弓锥恒杰坑鼻翼纶叙狱逮罐络棚抑膨蔬寺骤穆冶枯册尸凸绅坯牺焰轰欣晋瘦御锭锦丧旬锻垄搜扑邀亭酯迈舒脆酶闲忧酚
顽羽涨卸仗陪辟惩杭姚肚捉飘漂昆欺吾郎烷汁呵饰萧雅邮迁燕撒姻赴宴烦债帐斑铃旨醇董饼雏姿拌傅腹妥揉贤拆歪葡胺丢浩徽昂垫挡览贪
慰缴汪慌冯诺姜谊凶劣诬耀昏躺盈骑乔溪丛卢抹闷咨刮驾缆悟摘铒掷颇幻柄惠惨佳仇腊窝涤剑瞧堡泼葱罩霍捞胎苍滨俩捅湘砍霞邵萄疯淮
遂熊粪烘宿档戈驳嫂裕徙箭捐肠撑晒辨殿莲摊搅酱屏疫哀蔡堵沫皱畅叠阁莱敲辖钩痕坝巷饿祸丘玄溜曰逻彭尝卿妨艇吞韦怨矮歇米土石暮
晴幽逢魂争料极律济嘉孝斗眠遥昔柏勿奈泊烛帆卧厌愚昭敦夕删址询匹
"""
HANGUL = """
이다는의에가을하고지기사한서대로도자리어수인나것시들일과으보아게정적주해부있전상그소만여국요제라말성면우동내장신중무문없
거경원마비방화생세용연회된실안구계야오발학할분관위공개유데간심같모물까운선조스진명러되미금예산체치표식현입단행결속영터임
저든르니음던권석람강력번때날통직본알바점차두년월김남녀품합책잘못좀더또왜뭐네응싶았었였겠습죠군란밖뒤앞옆래길집밥불손눈코
귀몸랑친교님처럼큼께와를은및파설램폴열닫취확류움편검찾꾸새삭복붙택름크형종짜버업드트워암호페텍글꼴색쇄옵션급언출했십됩디
렉목록법참작환변료태반값각갈감갑객걱건걸겁겨격견겹곡곤골곰곳광괴굴굳규균극근긴깊깨꺼꼬꼭꽃꿈끄끊끝끼낙난납낫낮냉너넓넘넣
넷념녕노녹논놀농높놓누뉴느늘능닥달담답당댁덕덜독돈돌돼될둘득듣듯등따딸땅떠떡똑뜻띄락랍랜럭런렇레려련렬렴령례론롭루륙률른
릅릇린림립막많맑맛망맞매맥맨맹머먹먼멀멈메며멸몇몰묵묻민믿밀밑박받밝밤배백뱀벌범벗베벨벽별병볼봄봉북붉빌빛빠빨뻐뿌살삶삼
섬섭센셈셋솔송쇠숙순술숨쉬쉽슬승싫싸쌀쌍써쓰씨악앉앓압애액약양얘억얼엄엇역염엽옥온올옮옷완왕외욕울웃웨윗육윤익읽잃잊잔잠
잡재쟁절젊접져족존졸좋좌죄죽준줄즈즉즐즘증질짐짓징짝째쪽쫓찌찍착찬찰창채척천철첫청쳐초촌총최추축충측층칠침칭카칸커컴케콘
콩큰클키타탁탄탈탐탑털테토투특튼틀티팀판팔패퍼펴평폐포폭푸풍프플피필함항핵햇향허험헤혀혈협혜혹혼홍활황획효후훈훨휘휴흐흑
흔흘흙흥희흰히힘
"""
KANJI = """
日一国人年大十二本中長出三時行見月分後前生五間上東四今金九入学高円子外八六下来気小七山話女北午百書先名川千水半男西電校語
土木聞食車何南万毎白天母火右読友左休父雨会同事自社発者地業方新場員立開手力問代明動京目通言理体田主題意不作用度強公持野以
思家世多正安院心界教文元重近考画海売知道集別物使品計死特私始朝運終台広住無真有口少町料工建空急止送切転研足究楽起着店病質
待試族銀早映親験英医仕去味写字答夜音注帰古歌買悪図週室歩風紙黒花春赤青館屋色走秋夏習駅洋旅服夕借曜飲肉貸堂鳥飯勉冬昼茶弟
牛魚兄犬妹姉漢設定表示保存削除編検索選択実了変更追加情報確認警告失敗成功接続環境説概要形式現在合必機能利指対象値置処状態
最初内容全部次回番号参照詳細可王貝玉糸耳森石草村竹虫林引羽雲園遠科絵角活丸岩顔汽記弓原戸交光黄谷才算市矢寺弱首数声星晴雪
船線組太池直点刀当頭馬麦米鳴毛門里暗委育泳央横温化荷階寒感岸期客級宮球橋曲局区苦具君係軽血決県庫湖向幸港根祭皿歯詩守取酒
受州拾宿所暑助昭消商章勝乗植申身神深進整昔相想息速他打第炭短談柱丁帳調庭笛鉄都投豆島湯登等童農波配倍箱畑反坂板皮悲美鼻筆
氷秒負福平返放命面役薬由油遊予羊葉陽様落流両緑礼列練路和愛案衣位囲胃印栄塩億果貨課芽改械害街各覚完官管関観願希季紀喜旗器
議求泣救給挙漁共協鏡競極訓軍郡径型景芸欠結健固好候航康差菜材昨札刷殺察産散残士氏史司児治辞種周祝順松笑唱焼賞臣信省清静席
積折節浅戦然争倉巣束側卒孫帯隊達単仲貯兆腸低底停的典伝徒努灯働得毒熱念梅博飛費票標夫付府副粉兵辺便包法望牧末満未脈民約勇
養浴陸良量輪類令冷例歴連老労録圧移因永営衛易益液演応往桜恩仮価河過賀快解格額刊幹慣眼基寄規技義逆久旧居許均禁句群経潔件券
険限減故個護効厚耕鉱構興講混査再災妻採際財罪雑酸賛支志枝師資飼似識舎謝授修述術準序招承証条常織職制性政勢精製税責績舌絶銭
祖素総造像増則測属率損退団断築張提程適敵統銅導徳独任燃破犯判版比肥非備俵評貧布婦富武復複仏弁墓豊防貿暴務夢迷綿輸余預略留
領異遺域宇延沿我灰拡革閣割株干巻看簡危机揮貴疑吸供胸郷勤筋系敬劇激穴絹権憲源厳己呼誤后孝皇紅降鋼刻穀骨困砂座済裁策冊蚕至
姿視詞誌磁射捨尺若樹収宗就衆従縦縮熟純署諸将傷障城蒸針仁垂推寸盛聖誠宣専泉洗染善奏窓創装層操蔵臓尊宅担探誕段暖宙忠著庁頂
潮賃痛展討党糖届難乳納脳派拝背肺俳班晩否批秘腹奮並陛閉片補暮宝訪亡忘棒枚幕密盟模訳郵優幼欲翌乱卵覧裏律臨朗論
"""


def characters(text):
    seen = []
    for character in text:
        if not character.isspace() and character not in seen:
            seen.append(character)
    return seen


def rank(index):
    """1 for the first 100 of a list, 2 for the rest of the first 500, 3
    for the next 500, 4 after them."""
    return 1 if index < 100 else 2 if index < 500 else 3 if index < 1000 else 4


def traditional(simplified):
    """Each character's traditional form, one by one, so that each keeps
    its place (and rank)."""
    done = subprocess.run(["opencc", "-c", "s2t.json"], input="\n".join(simplified),
                          capture_output=True, text=True, check=True).stdout.split("\n")
    return [form if len(form) == 1 else "" for form in done[:len(simplified)]]


def codes(ranked, codec):
    """{two-byte code: rank} of the characters the codec has."""
    result = {}
    for character, its_rank in ranked:
        try:
            encoded = character.encode(codec)
        except UnicodeEncodeError:
            continue
        if len(encoded) == 2:
            code = encoded[0] << 8 | encoded[1]
            result[code] = min(its_rank, result.get(code, its_rank))
    return result


def table(name, ranked, what):
    values = [code << 8 | ranked[code] for code in sorted(ranked)]
    lines = [f"// {what}", f"const std::array<std::uint32_t, {len(values)}> {name} = {{"]
    row = []
    for value in values:
        row.append(f"0x{value:06X},")
        if len(row) == 8:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines.append("};")
    return "\n".join(lines)


LOOKUP = """int rankOf(Table table, unsigned code) {
    const auto in = [code](const auto& ranked) {
        // Each entry is code << 8 | rank, in order of code.
        const auto at = std::lower_bound(ranked.begin(), ranked.end(), code << 8U);
        return at != ranked.end() && *at >> 8U == code ? static_cast<int>(*at & 0xFFU) : 0;
    };
    switch (table) {
        case Table::Gbk:
            return in(Gbk);
        case Table::Big5:
            return in(Big5);
        case Table::Cp949:
            return in(Cp949);
        case Table::EucJp:
            return in(EucJp);
        case Table::ShiftJis:
            return in(ShiftJis);
    }
    return 0;
}"""


def main():
    simplified = characters(SIMPLIFIED)
    ranked = [(character, rank(index)) for index, character in enumerate(simplified)]
    forms = traditional(simplified)
    ranked += [(form, rank(index)) for index, form in enumerate(forms) if form]
    kanji = [(character, 1) for character in characters(KANJI)]
    hangul = [(character, 1) for character in characters(HANGUL)]
    print("// Made by scripts/common-characters.py; change that, not this.")
    print('#include "encoding/common_characters.h"')
    print()
    print("#include <algorithm>")
    print("#include <array>")
    print("#include <cstdint>")
    print()
    print("namespace juanzhi::common {")
    print()
    print("namespace {")
    print()
    print("// clang-format off")
    print(table("Gbk", codes(ranked, "gbk"), "Common hanzi, simplified and traditional, in GBK."))
    print()
    print(table("Big5", codes(ranked, "big5"), "The same hanzi, where Big5 has them."))
    print()
    print(table("Cp949", codes(hangul, "cp949"),
                "Common Hangul syllables in CP949 (EUC-KR's where it has them)."))
    print()
    print(table("EucJp", codes(kanji, "euc_jp"), "Common kanji in EUC-JP."))
    print()
    print(table("ShiftJis", codes(kanji, "shift_jis"), "The same kanji in Shift-JIS."))
    print("// clang-format on")
    print()
    print("}  // namespace")
    print()
    print(LOOKUP)
    print()
    print("}  // namespace juanzhi::common")


if __name__ == "__main__":
    sys.exit(main())
