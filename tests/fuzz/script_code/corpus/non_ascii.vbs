Function Résumé(€)
Résumé = "🚇" & €
End Function
